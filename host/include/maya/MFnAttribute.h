// Base of the attribute function sets: names and flags of one attribute. Flags default as in
// the host: readable, writable, connectable, storable and cached on; keyable, hidden, array and
// internal off; index matters; disconnect behaviour kNothing.
#pragma once

#include <maya/MFnBase.h>
#include <maya/MString.h>

class MFnAttribute : public MFnBase {
public:
    enum DisconnectBehavior { kDelete, kReset, kNothing };

    MFnAttribute() = default;

    MStatus setReadable(bool);
    MStatus setWritable(bool);
    MStatus setConnectable(bool);
    MStatus setStorable(bool);
    MStatus setKeyable(bool);
    MStatus setHidden(bool);
    MStatus setArray(bool);
    MStatus setUsesArrayDataBuilder(bool);
    MStatus setCached(bool);
    MStatus setIndexMatters(bool);
    MStatus setAffectsAppearance(bool);
    MStatus setAffectsWorldSpace(bool);
    MStatus setInternal(bool);
    MStatus setDisconnectBehavior(DisconnectBehavior);

#ifdef VORLAN_HOST_INTERNALS
    MFnAttribute(MObject& object, MStatus* ReturnStatus = NULL);
    MFnAttribute(const MObject& object, MStatus* ReturnStatus = NULL);
    MString name(MStatus* ReturnStatus = NULL) const;
    MString shortName(MStatus* ReturnStatus = NULL) const;
    MStatus setChannelBox(bool);
    bool isReadable(MStatus* ReturnStatus = NULL) const;
    bool isWritable(MStatus* ReturnStatus = NULL) const;
    bool isConnectable(MStatus* ReturnStatus = NULL) const;
    bool isStorable(MStatus* ReturnStatus = NULL) const;
    bool isKeyable(MStatus* ReturnStatus = NULL) const;
    bool isHidden(MStatus* ReturnStatus = NULL) const;
    bool isArray(MStatus* ReturnStatus = NULL) const;
    bool usesArrayDataBuilder(MStatus* ReturnStatus = NULL) const;
    bool isCached(MStatus* ReturnStatus = NULL) const;
    bool indexMatters(MStatus* ReturnStatus = NULL) const;
    bool isAffectsWorldSpace(MStatus* ReturnStatus = NULL) const;
    bool isInternal(MStatus* ReturnStatus = NULL) const;
    bool isDynamic(MStatus* ReturnStatus = NULL) const;
    DisconnectBehavior disconnectBehavior(MStatus* ReturnStatus = NULL) const;
    MObject parent(MStatus* ReturnStatus = NULL) const;
#endif

protected:
    // The attribute kind this set attaches to; each attribute set names its own.
    virtual MFn::Type type() const;
    bool compatible(const MObject& o) const override;
#ifdef VORLAN_HOST_INTERNALS
    vorlanhost::AttrDef* def() const;
    // Makes a new attribute definition and attaches this function set to it.
    MObject make(const MString& fullName, const MString& briefName, int kind, MStatus* ReturnStatus);
#endif
};
