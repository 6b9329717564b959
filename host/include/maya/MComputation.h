// A long computation on the command thread: the host shows that it is busy (a progress bar in
// the help line when asked, the wait cursor) and lets the user interrupt it with Esc, which the
// computation notices by polling isInterruptRequested.
//
// Not in our signature list: these members are written from the API reference's MComputation
// page as we know it (the progress-bar members date from the 2019-2020 releases); treat them as
// unconfirmed until checked against a devkit.
#pragma once

#include <maya/MString.h>

class MComputation {
public:
    MComputation();
    virtual ~MComputation();

    void beginComputation(bool showProgressBar = false, bool isInterruptable = true,
                          bool useWaitCursor = true);
    bool isInterruptRequested();
    void endComputation();

    bool setProgressRange(const int minValue, const int maxValue);
    bool setProgress(const int value);
    bool setProgressStatus(const MString& status);
    int progress() const;
    int progressMin() const;
    int progressMax() const;

private:
    int record_ = -1;  // the host's record of this computation while it runs
    int min_ = 0, max_ = 100, value_ = 0;
};
