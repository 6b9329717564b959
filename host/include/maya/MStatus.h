// Status of every host call. A failed status converts to false; pAPIerror reports it with the
// caller's file and line to the host's message log (and stderr).
#pragma once

#include <maya/MTypes.h>

class MString;

class MStatus {
public:
    enum MStatusCode {
        kSuccess = 0,
        kFailure = 1,
        kInsufficientMemory = 2,
        kInvalidParameter = 3,
        kLicenseFailure = 4,
        kUnknownParameter = 5,
        kNotImplemented = 6,
        kNotFound = 7,
        kEndOfFile = 8
    };

    MStatus() = default;
    MStatus(MStatusCode code) : code_(code) {}
    MStatus(const MStatus&) = default;
    MStatus& operator=(const MStatus&) = default;

    bool operator==(const MStatus& o) const { return code_ == o.code_; }
    bool operator==(MStatusCode c) const { return code_ == c; }
    bool operator!=(const MStatus& o) const { return code_ != o.code_; }
    bool operator!=(MStatusCode c) const { return code_ != c; }
    friend bool operator==(MStatusCode c, const MStatus& s) { return s.code_ == c; }
    friend bool operator!=(MStatusCode c, const MStatus& s) { return s.code_ != c; }

    bool error() const { return code_ != kSuccess; }
    void clear() {
        code_ = kSuccess;
        internal_ = 0;
    }
    MStatusCode statusCode() const { return code_; }
    MString errorString() const;
    operator bool() const { return code_ == kSuccess; }
    void setSuccess() { clear(); }
    void set(bool status, unsigned char statusCode, unsigned char internalStatusCode) {
        code_ = status ? kSuccess : static_cast<MStatusCode>(statusCode);
        internal_ = internalStatusCode;
    }

    void perror(const char* preString) const;
    void perror(const MString& preString) const;
    void pAPIerror(const char* file, int line) const;

private:
    MStatusCode code_ = kSuccess;
    unsigned char internal_ = 0;
};

// The devkit writes MS::kSuccess; MS is the status class itself.
typedef MStatus MS;

// Evaluates value (always: it may have effects) and stores it in *ReturnStatus when asked for.
#define VORLANHOST_SET_STATUS(ptr, value)          \
    do {                                           \
        const MStatus vorlanhostStatus_ = (value); \
        if (ptr) *(ptr) = vorlanhostStatus_;       \
    } while (0)
