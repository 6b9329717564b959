// Command text is split into statements and arguments as the host's command language does.
#include <gtest/gtest.h>

#include <maya/MArgList.h>

#include "HostTestSupport.h"
#include "commands/CommandText.h"

namespace {

using vorlanhost::Statement;

// The outer list holds statements and the inner lists their words, so a row checks where
// statements end as well as where words end. Blank statements must vanish: "  ;  ; " gives none,
// and the closing " ;" of the two-statement row adds no third.
TEST(CommandText, SplitsWordsQuotesAndEscapes) {
    struct Row {
        const char* name;
        const char* text;
        std::vector<std::vector<std::string>> expected;
    };
    // Raw literals hand the splitter the backslash and the letter, so in the newline and tab row
    // it has to turn them into the control characters itself. The line comment row uses an
    // ordinary literal because it needs a real line break to end the comment.
    const Row rows[] = {
        {"plain words", "setAttr a.b 1.5", {{"setAttr", "a.b", "1.5"}}},
        {"quoted blank and semicolon", "select \"a b;c\"", {{"select", "a b;c"}}},
        {"escaped quote and backslash", R"(delete "|grp|we\"ird\\name")", {{"delete", "|grp|we\"ird\\name"}}},
        {"escaped newline and tab", R"(echo "a\nb\tc")", {{"echo", "a\nb\tc"}}},
        {"two statements", "select a; delete b ;", {{"select", "a"}, {"delete", "b"}}},
        {"empty quoted word",
         "setAttr -type \"string\" n.s \"\"",
         {{"setAttr", "-type", "string", "n.s", ""}}},
        {"negative number stays a word", "setAttr n.x -1", {{"setAttr", "n.x", "-1"}}},
        {"only blanks", "  ;  ; ", {}},
        {"line comment", "select a; // delete b;\nls", {{"select", "a"}, {"ls"}}},
        {"block comment", "select /* -add; b */ c", {{"select", "c"}}},
        {"comment ends a word", "select a//b\n;", {{"select", "a"}}},
        {"comment marks inside quotes", "select \"a//b /* c\"", {{"select", "a//b /* c"}}},
        {"a statement over lines", "select\n  -add\n  a;", {{"select", "-add", "a"}}},
        {"a path", "loadPlugin /opt/a/b.so", {{"loadPlugin", "/opt/a/b.so"}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<Statement> out;
        std::string error;
        ASSERT_TRUE(vorlanhost::splitCommands(r.text, out, &error)) << error;
        ASSERT_EQ(out.size(), r.expected.size());
        for (size_t i = 0; i < out.size(); ++i) {
            std::vector<std::string> words;
            for (const auto& w : out[i].words) words.push_back(w.text);
            EXPECT_EQ(words, r.expected[i]);
        }
    }
}

TEST(CommandText, StatementsKnowTheirLine) {
    std::vector<Statement> out;
    std::string error;
    ASSERT_TRUE(vorlanhost::splitCommands("a;\n/* one\ntwo */ b \"x\ny\";\n\n  c\n  d;", out, &error))
        << error;
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].line, 1);
    EXPECT_EQ(out[1].line, 3);
    EXPECT_EQ(out[2].line, 6);
    EXPECT_EQ(out[2].text, "c\n  d");
    // A broken script names the line where the trouble starts.
    struct Row {
        const char* name;
        const char* text;
        int line;
    };
    const Row rows[] = {
        {"string left open", "a;\nb \"x\n;\n", 2},
        {"comment left open", "a;\n\n/* b", 3},
        {"quote glued to a word", "a;\nb\n  x\"y\"", 3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        int line = 0;
        EXPECT_FALSE(vorlanhost::splitCommands(r.text, out, &error, &line));
        EXPECT_EQ(line, r.line);
    }
}

TEST(CommandText, RejectsBrokenQuotes) {
    for (const char* text : {"select \"abc", "select ab\"c\"", "select \"a\"b"}) {
        SCOPED_TRACE(text);
        std::vector<Statement> out;
        std::string error;
        EXPECT_FALSE(vorlanhost::splitCommands(text, out, &error));
        EXPECT_FALSE(error.empty());
    }
}

// Quoting then splitting gives the text back, whatever it holds.
TEST(CommandText, QuotingRoundTrips) {
    for (const char* text :
         {"plain", "with blank", "semi;colon", "quote\"inside", "back\\slash", "\\\"", ""}) {
        SCOPED_TRACE(text);
        std::vector<Statement> out;
        // The cmd prefix puts the quoted text at word 1. The null third argument shows that a
        // caller may do without the error text.
        ASSERT_TRUE(vorlanhost::splitCommands("cmd " + vorlanhost::quoted(text), out, nullptr));
        ASSERT_EQ(out.size(), 1u);
        ASSERT_EQ(out[0].words.size(), 2u);
        EXPECT_EQ(out[0].words[1].text, text);
        EXPECT_TRUE(out[0].words[1].quoted);
    }
}

TEST(CommandText, ArgListConversions) {
    MArgList args;
    args.append("12", false);
    args.append("-3.5e2", false);
    args.append("abc", false);
    args.append("-flag", false);
    args.append("-flag", true);
    args.append("on", false);
    MStatus st;
    EXPECT_EQ(args.asInt(0, &st), 12);
    EXPECT_TRUE(st);
    EXPECT_EQ(args.asDouble(1, &st), -350.0);
    EXPECT_TRUE(st);
    // -3.5e2 is a whole number, -350, yet it is refused as an integer, while asDouble takes it.
    args.asInt(1, &st);
    EXPECT_EQ(st, MStatus::kInvalidParameter);
    args.asDouble(2, &st);
    EXPECT_EQ(st, MStatus::kInvalidParameter);
    EXPECT_TRUE(args.asBool(5, &st));
    EXPECT_TRUE(st);
    // Index 6 is one past the last argument, which gives kFailure; an argument that is there but
    // can't be converted gives kInvalidParameter.
    args.asString(6, &st);
    EXPECT_EQ(st, MStatus::kFailure);
    // A quoted "-flag" is a value, not a flag.
    EXPECT_EQ(args.flagIndex("flag"), 3u);
    EXPECT_EQ(args.flagIndex("-nope", "-nopeLong"), MArgList::kInvalidArgIndex);
}

}  // namespace
