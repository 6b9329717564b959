// Data a draw override hands from prepareForDraw to addUIDrawables. The host owns it: the data
// returned by prepareForDraw is kept with the drawn object and handed back as the previous data
// on its next prepareForDraw; data the override replaced is deleted. Data constructed with the
// deprecated deleteAfterUse flag set is deleted right after it was drawn.
#pragma once

class MUserData {
public:
    MUserData() = default;
    explicit MUserData(bool deleteAfterUse) : deleteAfterUse_(deleteAfterUse) {}
    virtual ~MUserData();
    bool deleteAfterUse() const { return deleteAfterUse_; }
    void setDeleteAfterUse(bool on) { deleteAfterUse_ = on; }

private:
    bool deleteAfterUse_ = false;
};
