// Base of every command, built-in and plug-in alike. The host makes one instance per
// invocation, calls doIt with the parsed arguments, and keeps the instance in the undo queue
// when the invocation ran with undo on and the command says isUndoable.
#pragma once

#include <maya/MArgList.h>
#include <maya/MDoubleArray.h>
#include <maya/MIntArray.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>

class MPxCommand {
public:
    enum MResultType { kLong, kDouble, kString, kNoArg };

    MPxCommand() = default;
    virtual ~MPxCommand();
    virtual MStatus doIt(const MArgList& args) = 0;
    virtual MStatus undoIt();
    virtual MStatus redoIt();
    virtual bool isUndoable() const;
    virtual bool hasSyntax() const;

    MSyntax syntax() const;
    MString commandString() const;
    MStatus setUndoable(bool);

    static void setResult(unsigned int);
    static void setResult(int);
    static void setResult(double);
    static void setResult(bool);
    static void setResult(const char*);
    static void setResult(const MString&);
    static void setResult(const MIntArray&);
    static void setResult(const MDoubleArray&);
    static void setResult(const MStringArray&);
    static void appendToResult(int);
    static void appendToResult(double);
    static void appendToResult(bool);
    static void appendToResult(const char*);
    static void appendToResult(const MString&);
    static void appendToResult(const MStringArray&);
    static void clearResult();

    static void displayInfo(const MString&);
    static void displayWarning(const MString&, bool showLineNumber = false);
    static void displayError(const MString&, bool showLineNumber = false);

#ifdef VORLAN_HOST_INTERNALS
    // Set before doIt.
    void hostSetup(const MString& name, const MString& text, MCreateSyntaxFunction syntax) {
        name_ = name;
        text_ = text;
        syntaxFn_ = syntax;
    }
#endif

private:
    MString name_, text_;
    MCreateSyntaxFunction syntaxFn_ = nullptr;
    bool undoable_ = false;
};
