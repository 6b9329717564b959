// A command's declared syntax: flags with argument types, and the objects it takes. Before a
// registered command's doIt the host checks the invocation against it (known flags, their value
// counts and types, the number of objects) and refuses the command with its own message; doIt
// then gets the raw argument list, and the command reports whatever else it finds wrong.
#pragma once

#include <string>
#include <vector>

#include <maya/MStatus.h>

class MSyntax {
public:
    enum MArgType {
        kInvalidArgType = 0,
        kNoArg = 1,
        kBoolean = 2,
        kLong = 3,
        kDouble = 4,
        kString = 5,
        kUnsigned = 6,
        kDistance = 7,
        kAngle = 8,
        kTime = 9,
        kSelectionItem = 10,
        kLastArgType = 11
    };
    enum MObjectFormat {
        kInvalidObjectFormat = 0,
        kNone = 1,
        kStringObjects = 2,
        kSelectionList = 3,
        kLastObjectFormat = 4
    };

    MSyntax() = default;
    // Both names of a flag must be new; kInvalidParameter otherwise.
    MStatus addFlag(const char* shortName, const char* longName, MArgType argType1 = kNoArg,
                    MArgType argType2 = kNoArg, MArgType argType3 = kNoArg, MArgType argType4 = kNoArg,
                    MArgType argType5 = kNoArg, MArgType argType6 = kNoArg);
    MStatus makeFlagMultiUse(const char* flag);
    MStatus addArg(MArgType type);
    MStatus setObjectType(MObjectFormat format, unsigned int minimumObjects = 0);
    MStatus setObjectType(MObjectFormat format, unsigned int minimumObjects, unsigned int maximumObjects);
    void setMinObjects(unsigned int n) { minObjects_ = n; }
    void setMaxObjects(unsigned int n) { maxObjects_ = n; }
    void useSelectionAsDefault(bool useSelectionList = false) { useSelection_ = useSelectionList; }
    void enableQuery(bool on = true) { query_ = on; }
    void enableEdit(bool on = true) { edit_ = on; }

private:
    struct Flag {
        std::string shortName, longName;
        std::vector<MArgType> args;
        bool multiUse = false;
    };

#ifdef VORLAN_HOST_INTERNALS
public:
    // What was declared.
    const std::vector<Flag>& flags() const {
        return flags_;
    }
    MObjectFormat objectFormat() const {
        return format_;
    }
    unsigned int minObjects() const {
        return minObjects_;
    }
    unsigned int maxObjects() const {
        return maxObjects_;
    }
    const std::vector<MArgType>& commandArgs() const {
        return args_;
    }
    bool selectionAsDefault() const {
        return useSelection_;
    }

private:
#endif
    std::vector<Flag> flags_;
    std::vector<MArgType> args_;
    MObjectFormat format_ = kNone;
    unsigned int minObjects_ = 0, maxObjects_ = ~0u;
    bool useSelection_ = false, query_ = false, edit_ = false;
};

typedef MSyntax (*MCreateSyntaxFunction)();
