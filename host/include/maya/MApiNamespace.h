// Forward declarations of the stand-in SDK classes, for the SDK's own headers.
//
// The real SDK wraps every class in a versioned inline namespace; this stand-in keeps the global
// namespace (allowed, since user code must never forward-declare host classes itself). That choice
// lives only here.
//
// Host-side members. The classes also carry what the host's own code needs (wrapping its objects,
// a plug's attribute path, a handle's value, ...). Those members sit in blocks guarded by
// VORLAN_HOST_INTERNALS, which only host/ and the host's own tests define: a plug-in is compiled
// without it and sees the SDK's surface alone, so what builds here builds against the real devkit.
// Only non-virtual members and names are guarded, never data or virtual functions, so every
// class has the same layout and virtual table on both sides.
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
