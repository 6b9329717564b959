// The vorlanCreateProxy command: a light stand-in for a bound scales mesh. From a vorlan
// deformer's bind and rest mesh it builds a reduced proxy mesh whose every vertex belongs to one
// source island (ProxyMesh.h), drives it with a second vorlan deformer that carries a copy of the
// source bind with the proxy's own vertex-to-island map, connected to the same body, and gives
// it the source deformer's settings (values, or the same incoming connections), its deformer
// weights and painted lists, and the source mesh's shading group. Because both deformers share
// the bind's islands, samples and edges, the proxy follows the body exactly as the scales do.
//
// Undo and redo: the first redoIt builds the proxy and then deletes and restores it through one
// recorded deletion of the proxy transform and its deformer; later undos and redos replay that
// deletion, so nothing the proxy was made from is kept. A build that fails part-way is removed by
// the same deletion.
#pragma once

#include <cstdint>

#include <maya/MArgList.h>
#include <maya/MDagPath.h>
#include <maya/MObject.h>
#include <maya/MObjectHandle.h>
#include <maya/MPxCommand.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

#include "core/bind/MeshSnapshot.h"
#include "core/record/BindData.h"
#include "plugin/RecordedDeletion.h"

namespace vorlan {

struct ProxyMesh;

class VorlanProxyCommand : public MPxCommand {
public:
    static constexpr const char* kCommandName = "vorlanCreateProxy";

    VorlanProxyCommand() = default;
    ~VorlanProxyCommand() override;

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override { return true; }

    static void* creator();
    // -scale (double), -name (string), -maxVertices (integer) and at most one string object.
    static MSyntax newSyntax();

private:
    MStatus gatherSource();
    MStatus findRestShape(unsigned int outputIndex, bool haveIndex, std::int32_t vertexCount);
    MStatus readRestMesh(unsigned int outputIndex, bool haveIndex, std::int32_t vertexCount);
    MStatus build();
    MStatus createProxyDeformer(const MString& bindText);
    MStatus assignShading();
    MStatus copySettings();
    MStatus transferWeights(const ProxyMesh& proxy, const MDagPath& proxyShape);
    MStatus transferPaintedLists(const ProxyMesh& proxy, const MDagPath& proxyShape);
    void release();

    // Held from doIt until the first redoIt has built the proxy.
    BindData sourceBind_;
    MeshSnapshot rest_;  // world-space rest points, polygons and the host's triangles
    MDagPath restPath_;
    MDagPath outputPath_;
    MObject sourceDeformer_;
    MString sourceName_;
    MString driverSourcePlug_;
    double scale_ = 1.0;
    std::int32_t maxVertices_ = 16;
    std::size_t proxyVertexCount_ = 0;

    // Kept for undo and redo.
    MString proxyPath_;
    MString proxyDeformerName_;
    MString proxyName_;
    MObjectHandle proxyTransform_;
    MObjectHandle proxyDeformer_;
    RecordedDeletion deletion_;
};

}  // namespace vorlan
