// Access to one attribute value inside a node's data block (or to a standalone value made for a
// plug). The reference getters return the stored value itself: writing through them edits it.
#pragma once

#include <memory>
#include <vector>

#include <maya/MFloatVector.h>
#include <maya/MFnData.h>
#include <maya/MFnNumericData.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MString.h>
#include <maya/MVector.h>
#include <vorlanhost/PlugStep.h>

class MDataHandle {
public:
    MDataHandle() = default;
    MDataHandle(const MDataHandle&) = default;
    MDataHandle& operator=(const MDataHandle&) = default;

    double& asDouble() const;
    int& asInt() const;
    int& asLong() const { return asInt(); }
    short& asShort() const;
    float& asFloat() const;
    bool& asBool() const;
    char& asChar() const;
    MString& asString() const;
    MMatrix& asMatrix() const;
    float3& asFloat3() const;
    // Any numeric kind converted to double.
    double asGenericDouble() const;

    // The mesh data object held by the handle (edits change the stored mesh).
    MObject asMesh() const;
    // A copy of the mesh with its geometry transform matrix applied to the points.
    MObject asMeshTransformed() const;
    MObject data();
    const MMatrix& geometryTransformMatrix() const;

    MFnData::Type type() const;
    MFnNumericData::Type numericType() const;
    bool isNumeric() const;

    void setDouble(double);
    void setInt(int);
    void setShort(short);
    void setFloat(float);
    void setBool(bool);
    void setString(const MString&);
    void setMMatrix(const MMatrix&);
    MStatus setMObject(const MObject& data);
    MStatus copy(const MDataHandle& src);
    void setClean();
    // The handle of a compound's child: in the SDK (every deformer reaches input[i].inputGeom
    // this way) although our signature list leaves it out.
    MDataHandle child(const MObject& attr);

#ifdef VORLAN_HOST_INTERNALS
    MInt64& asInt64() const;
    double3& asDouble3() const;
    MVector asVector() const;
    MFloatVector asFloatVector() const;
    void setChar(char);
    void setInt64(MInt64);
    void set3Double(double, double, double);
    void set3Float(float, float, float);

    MDataHandle(vorlanhost::Node* node, std::shared_ptr<vorlanhost::DataBlockState> ctx,
                vorlanhost::Value* value, const vorlanhost::AttrDef* attr,
                std::vector<vorlanhost::PlugStep> path, std::shared_ptr<vorlanhost::Value> owned = nullptr);
    vorlanhost::Value* value() const {
        return value_;
    }
    const vorlanhost::AttrDef* attr() const {
        return attr_;
    }
    bool isValid() const {
        return value_ != nullptr;
    }
    // A handle on one element of this array handle's value.
    MDataHandle elementHandle(unsigned int index, vorlanhost::Value* element, MStatus* ReturnStatus) const;
#endif

private:
    vorlanhost::Node* node_ = nullptr;
    std::shared_ptr<vorlanhost::DataBlockState> ctx_;
    vorlanhost::Value* value_ = nullptr;
    const vorlanhost::AttrDef* attr_ = nullptr;
    std::vector<vorlanhost::PlugStep> path_;
    std::shared_ptr<vorlanhost::Value> owned_;
};
