// Object kinds. The plug-in sees the kinds listed for the SDK with their SDK numbers. The host's
// own code also uses further kinds under their SDK names, whose SDK numbers could not be
// confirmed: they sit in a stand-in range that cannot collide with the listed ones. Code compares
// these names, never raw numbers.
#pragma once

class MFn {
public:
    enum Type {
        kInvalid = 0,
        kDependencyNode = 4,
        kDagNode = 107,
        kTransform = 110,
        kMesh = 296,
        kMeshGeom = 297,
        kGeometryFilt = 334,
        kWeightGeometryFilt = 346,
        kMeshVertComponent = 551,
        kMeshData = 585,
        kPluginDeformerNode = 611,
#ifdef VORLAN_HOST_INTERNALS
        kBase = 1,
        kNamedObject = 2,
        kShape = 5001,
        kGeometric,
        kSurface,
        kLocator,
        kSet,
        kShadingEngine,
        kAttribute,
        kNumericAttribute,
        kTypedAttribute,
        kEnumAttribute,
        kMessageAttribute,
        kCompoundAttribute,
        kMatrixAttribute,
        kData,
        kGeometryData,
        kStringData,
        kMatrixData,
        kNumericData,
        kComponent,
        kSingleIndexedComponent,
        kPlugin,
        kPluginDependNode,
        kPluginLocatorNode,
        kPluginTransformNode,
        kPluginShape,
        kLast
#endif
    };
};
