// The host's check of a registered command's invocation against its syntax, before doIt: what
// passes, and the host's own message for what does not.
#include <maya/MArgList.h>
#include <maya/MSyntax.h>

#include "HostTestSupport.h"
#include "commands/SyntaxCheck.h"

namespace {

// -n NUMBER, -c INTEGER, -u UNSIGNED, -b BOOLEAN, -s STRING, -p (no value), -xy NUMBER NUMBER;
// one to two string objects.
MSyntax exampleSyntax() {
    MSyntax s;
    s.addFlag("-n", "-number", MSyntax::kDouble);
    s.addFlag("-c", "-count", MSyntax::kLong);
    s.addFlag("-u", "-unsigned", MSyntax::kUnsigned);
    s.addFlag("-b", "-boolean", MSyntax::kBoolean);
    s.addFlag("-s", "-string", MSyntax::kString);
    s.addFlag("-p", "-plain");
    // The two value types make -xy consume two items, so a list that ends in "-xy 1" still lacks
    // one.
    s.addFlag("-xy", "-position", MSyntax::kDouble, MSyntax::kDouble);
    // One object is the minimum and two the maximum: a list holding just "-p" falls short, and
    // "a", "b", "c" goes over.
    s.setObjectType(MSyntax::kStringObjects, 1, 2);
    return s;
}

// Items as the command text parser gives them; a leading '\'' marks a quoted item.
MArgList argList(const std::vector<std::string>& items) {
    MArgList args;
    for (const std::string& item : items) {
        // The quote mark is stripped from the text and its meaning carried beside it: "'-q"
        // becomes the text -q with quoted true, so the check can take it for an object, where a
        // bare -q is an unknown flag.
        const bool quoted = !item.empty() && item[0] == '\'';
        args.append(MString((quoted ? item.substr(1) : item).c_str()), quoted);
    }
    return args;
}

class SyntaxCheck : public hosttest::HostTest {};

TEST_F(SyntaxCheck, RefusesWhatTheSyntaxDoesNotAllow) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        const char* message;  // empty: accepted
    };
    // Each refused row breaks a single rule and keeps the rest valid, because the loop below
    // expects exactly one message. A new row with two faults would leave it open which of them is
    // reported.
    const Row rows[] = {
        {"objects only", {"a", "b"}, ""},
        {"every kind of value",
         {"-n", "-1.5e3", "-c", "-7", "-u", "3", "-b", "off", "-s", "-x", "-p", "a"},
         ""},
        {"long names", {"-number", "2", "-position", "1", "2", "a"}, ""},
        {"a flag twice", {"-c", "1", "-c", "2", "a"}, ""},
        {"a negative number is a value", {"-c", "1", "-5"}, ""},
        {"a quoted dash word is an object", {"'-q", "a"}, ""},
        {"unknown flag", {"-q", "a"}, "cmd: Invalid flag '-q'"},
        {"unknown long flag", {"a", "-count2", "1"}, "cmd: Invalid flag '-count2'"},
        {"missing value", {"a", "-c"}, "cmd: Flag '-c' must be passed a value"},
        {"missing second value", {"a", "-xy", "1"}, "cmd: Flag '-xy' must be passed a value"},
        {"not an integer", {"-c", "1.5", "a"}, "cmd: Flag '-c' expects an integer, got '1.5'."},
        {"not unsigned", {"-u", "-1", "a"}, "cmd: Flag '-u' expects an unsigned integer, got '-1'."},
        {"not a number", {"-n", "abc", "a"}, "cmd: Flag '-n' expects a number, got 'abc'."},
        {"not a finite number", {"a", "-xy", "1", "inf"}, "cmd: Flag '-xy' expects a number, got 'inf'."},
        {"not a boolean", {"-b", "maybe", "a"}, "cmd: Flag '-b' expects true or false, got 'maybe'."},
        {"too many objects", {"a", "b", "c"}, "cmd: Too many objects or values."},
        {"too few objects", {"-p"}, "cmd: Not enough objects or values."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Messages from the previous row would otherwise be counted with this row's, and the size
        // check below would fail.
        vorlanhost::clearMessages();
        const bool passed = vorlanhost::checkSyntax("cmd", exampleSyntax(), argList(row.args));
        // An empty expected message stands for acceptance, so this one comparison catches both a
        // wrong refusal and a wrong pass.
        EXPECT_EQ(passed, std::string(row.message).empty());
        if (!passed) {
            // This must be the fatal form, since the next two lines index element 0.
            ASSERT_EQ(vorlanhost::messages().size(), 1u);
            EXPECT_EQ(vorlanhost::messages()[0].kind, vorlanhost::MessageKind::Error);
            EXPECT_EQ(vorlanhost::messages()[0].text, row.message);
        }
    }
}

TEST_F(SyntaxCheck, ObjectFormatNoneTakesNoObjectsAndTheSelectionMayStandIn) {
    // There is no setObjectType call here, so the syntax keeps its default object format, under
    // which even a single object is refused.
    MSyntax none;
    none.addFlag("-c", "-count", MSyntax::kLong);
    EXPECT_TRUE(vorlanhost::checkSyntax("cmd", none, argList({"-c", "1"})));
    EXPECT_FALSE(vorlanhost::checkSyntax("cmd", none, argList({"a"})));
    MSyntax selection;
    selection.setObjectType(MSyntax::kSelectionList, 2, 2);
    // One named object is short of the required two. Once the selection may stand in, an empty
    // list passes in spite of that minimum.
    EXPECT_FALSE(vorlanhost::checkSyntax("cmd", selection, argList({"a"})));
    selection.useSelectionAsDefault(true);
    EXPECT_TRUE(vorlanhost::checkSyntax("cmd", selection, argList({})));
}

}  // namespace
