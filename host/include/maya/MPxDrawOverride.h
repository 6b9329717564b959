// Base of a plug-in's viewport drawing for its nodes (here: locators). The host creates one
// override per drawn node through the creator registered for the node type's draw
// classification (MDrawRegistry) and keeps it until the node leaves the scene or the creator is
// deregistered. On each refresh it asks transform(), then prepareForDraw() (on every refresh
// when the override was made always dirty, else only on the first), then addUIDrawables() when
// hasUIDrawables() is true, then the geometry callback when one was given.
#pragma once

#include <maya/MBoundingBox.h>
#include <maya/MDagPath.h>
#include <maya/MDrawContext.h>
#include <maya/MFrameContext.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MUIDrawManager.h>
#include <maya/MUserData.h>
#include <maya/MViewport2Renderer.h>

namespace MHWRender {

class MPxDrawOverride {
public:
    typedef void (*GeometryDrawOverrideCb)(const MDrawContext& context, const MUserData* data);

    MPxDrawOverride(const MObject& obj, GeometryDrawOverrideCb callback, bool isAlwaysDirty = true);
    virtual ~MPxDrawOverride();

    // Default: every draw API.
    virtual DrawAPI supportedDrawAPIs() const;
    // Default: false.
    virtual bool hasUIDrawables() const;
    // Default: the object's world matrix (objPath's inclusive matrix). 3D primitives are given in
    // the space this matrix takes to world space.
    virtual MMatrix transform(const MDagPath& objPath, const MDagPath& cameraPath) const;
    // Default: an empty box.
    virtual MBoundingBox boundingBox(const MDagPath& objPath, const MDagPath& cameraPath) const;
    // Default: false.
    virtual bool isBounded(const MDagPath& objPath, const MDagPath& cameraPath) const;
    virtual MUserData* prepareForDraw(const MDagPath& objPath, const MDagPath& cameraPath,
                                      const MFrameContext& frameContext, MUserData* oldData) = 0;
    // Default: draws nothing.
    virtual void addUIDrawables(const MDagPath& objPath, MUIDrawManager& drawManager,
                                const MFrameContext& frameContext, const MUserData* data);
    // Defaults: false.
    virtual bool disableInternalBoundingBoxDraw() const;
    virtual bool excludedFromPostEffects() const;
    virtual bool isTransparent() const;

#ifdef VORLAN_HOST_INTERNALS
    // The construction flags.
    GeometryDrawOverrideCb hostCallback() const {
        return callback_;
    }
    bool hostIsAlwaysDirty() const {
        return alwaysDirty_;
    }
#endif

private:
    MObject object_;
    GeometryDrawOverrideCb callback_;
    bool alwaysDirty_;
};

}  // namespace MHWRender
