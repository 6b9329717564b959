// Forward declarations of the stand-in SDK classes, for the SDK's own headers.
//
// The real SDK wraps every class in a versioned inline namespace; this stand-in keeps the global
// namespace (allowed, since user code must never forward-declare host classes itself). That choice
// lives only here.
#pragma once

class MStatus;
class MString;
class MStringArray;
class MPoint;
class MVector;
class MFloatPoint;
class MFloatVector;
class MMatrix;
class MFloatMatrix;
class MQuaternion;
class MEulerRotation;
class MTransformationMatrix;
class MPointArray;
class MFloatPointArray;
class MIntArray;
class MUintArray;
class MDoubleArray;
class MFloatArray;
class MVectorArray;
class MObject;
class MObjectArray;
class MObjectHandle;
class MTypeId;
class MBoundingBox;
class MPlug;
class MPlugArray;
class MDagPath;
class MDagPathArray;
class MDataBlock;
class MDataHandle;
class MArrayDataHandle;
class MArrayDataBuilder;
class MDGContext;
class MTime;
class MEvaluationNode;
class MPxNode;
class MPxCommand;
class MSyntax;
class MArgList;
class MSelectionList;
class MDGModifier;
class MDagModifier;
class MMeshIsectAccelParams;

// Our implementation's internals, referenced by pointer from the value classes.
namespace vorlanhost {
struct HostObject;
struct Node;
struct AttrDef;
struct Value;
struct DataBlockState;
}  // namespace vorlanhost
