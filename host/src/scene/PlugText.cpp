/*
 * Turns plug text into a node and a path of attribute steps, and back. parsePlug resolves the node
 * name before the first dot, then parseAttributePath walks the rest one dotted part at a time,
 * with splitIndex separating each name from its index. Failures return false, with a message if
 * error is given, and may leave the output partly filled. plugName goes the other way, from path
 * to text.
 */
#include "scene/PlugText.h"

#include <cctype>

#include "scene/Evaluation.h"
#include "scene/Graph.h"

namespace vorlanhost {

namespace {
// "name" or "name[12]".
bool splitIndex(const std::string& part, std::string& name, int& index) {
    index = PlugStep::kNoIndex;
    const size_t open = part.find('[');
    if (open == std::string::npos) {
        name = part;
        return !name.empty();
    }
    if (part.back() != ']' || open == 0) return false;
    name = part.substr(0, open);
    // For "name[12]", open is 4 and the size is 8, so 2 characters are taken from position 5:
    // "12".
    const std::string digits = part.substr(open + 1, part.size() - open - 2);
    // Nine digits at most keep the number within 999999999, which fits an int, so stoi cannot
    // overflow.
    if (digits.empty() || digits.size() > 9) return false;
    for (char c : digits)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    index = std::stoi(digits);
    return true;
}
}  // namespace

bool parseAttributePath(const Node& node, const std::string& text, PlugPath& out, std::string* error) {
    out.clear();
    size_t start = 0;
    bool first = true;
    // The <= lets an empty text or a trailing dot produce one empty part, which splitIndex
    // rejects.
    while (start <= text.size()) {
        const size_t dot = text.find('.', start);
        const std::string part =
            text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        std::string name;
        int index;
        if (!splitIndex(part, name, index)) {
            if (error) *error = "bad attribute name '" + part + "'";
            return false;
        }
        const AttrDef* attr = nullptr;
        if (first) {
            // The first name may be a nested attribute, so pathOf supplies the steps above it;
            // later names are sought only among the direct children of the previous step.
            attr = node.findAttr(name);
            if (attr) out = pathOf(attr);
        } else {
            const AttrDef* parent = out.back().attr;
            for (const auto& c : parent->children)
                if (c->longName == name || c->shortName == name) attr = c.get();
            if (attr) out.push_back(PlugStep{attr, PlugStep::kNoIndex});
        }
        if (!attr) {
            if (error) *error = "no attribute '" + name + "' on node '" + node.name + "'";
            return false;
        }
        if (index >= 0) {
            if (!attr->array) {
                if (error) *error = "attribute '" + name + "' is not an array";
                return false;
            }
            out.back().index = index;
        }
        first = false;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return !out.empty();
}

bool parsePlug(const std::string& text, PlugRef& out, std::string* error) {
    const size_t dot = text.find('.');
    if (dot == std::string::npos || dot == 0) {
        if (error) *error = "'" + text + "' is not a plug name";
        return false;
    }
    Node* node = resolveNode(text.substr(0, dot));
    if (!node) {
        if (error) *error = "no object matches name: " + text.substr(0, dot);
        return false;
    }
    out.node = node;
    return parseAttributePath(*node, text.substr(dot + 1), out.path, error);
}

std::string plugName(const Node& node, const PlugPath& path) {
    std::string s = node.name;
    for (size_t i = 0; i < path.size(); ++i) {
        const PlugStep& step = path[i];
        // A compound's name says nothing its child's does not, unless it carries an index.
        if (i + 1 < path.size() && step.index < 0 && !step.attr->array) continue;
        // The last step is always written, and the long name is used whichever form was parsed.
        s += "." + step.attr->longName;
        if (step.index >= 0) s += "[" + std::to_string(step.index) + "]";
    }
    return s;
}

}  // namespace vorlanhost
