// Object kinds. The first block holds the values listed for the SDK; the second block holds
// kinds this host needs whose SDK numbers could not be confirmed, so they sit in a stand-in range
// that cannot collide with the listed ones. Code compares these names, never raw numbers.
#pragma once

class MFn {
public:
    enum Type {
        kInvalid = 0,
        kBase = 1,
        kNamedObject = 2,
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

        // Stand-in numbers (unconfirmed in the SDK).
        kStandInFirst = 5000,
        kShape,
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
    };
};
