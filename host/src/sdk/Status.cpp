// MStatus texts and reports.
#include <maya/MStatus.h>
#include <maya/MString.h>

#include <cstdio>
#include <string>

#include "session/Host.h"

MString MStatus::errorString() const {
    switch (code_) {
        case kSuccess:
            return "(kSuccess): No error";
        case kFailure:
            return "(kFailure): Unexpected Internal Failure";
        case kInsufficientMemory:
            return "(kInsufficientMemory): Insufficient memory";
        case kInvalidParameter:
            return "(kInvalidParameter): Object is incompatible with this method";
        case kLicenseFailure:
            return "(kLicenseFailure): License failure";
        case kUnknownParameter:
            return "(kUnknownParameter): Unknown parameter";
        case kNotImplemented:
            return "(kNotImplemented): Not implemented";
        case kNotFound:
            return "(kNotFound): Object not found";
        case kEndOfFile:
            return "(kEndOfFile): End of file";
    }
    // Reached for a code without a case above, so a caller gets printable text for any value.
    return "(unknown status)";
}

void MStatus::perror(const char* preString) const {
    // A null prefix is replaced by an empty string, because passing null to %s is undefined; the
    // line then starts with ": ".
    std::fprintf(stderr, "%s: %s\n", preString ? preString : "", errorString().asChar());
}
void MStatus::perror(const MString& preString) const {
    perror(preString.asChar());
}

void MStatus::pAPIerror(const char* file, int line) const {
    // Recorded with the caller's place so that tests can see which check fired.
    vorlanhost::Host::get().message(
        vorlanhost::MessageKind::ApiError,
        std::string(file ? file : "?") + ":" + std::to_string(line) + ": " + errorString().asChar());
}
