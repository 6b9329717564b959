// Data values that typed attributes hold (mesh, string, matrix) and components.
#pragma once

#include <vector>

#include <maya/MFnData.h>
#include <maya/MMatrix.h>
#include <maya/MString.h>

#include "HostObject.h"
#include "MeshGeometry.h"

namespace vorlanhost {

struct DataObject : HostObject {
    virtual std::shared_ptr<DataObject> clone() const = 0;
    virtual MFnData::Type dataType() const = 0;
};

// Mesh data: the geometry plus its geometry transform matrix (world meshes carry their
// instance's world matrix here; points stay in object space).
struct MeshData : DataObject {
    MeshGeometry geometry;
    MMatrix matrix;
    MFn::Type apiType() const override { return MFn::kMeshData; }
    MFnData::Type dataType() const override { return MFnData::kMesh; }
    std::shared_ptr<DataObject> clone() const override { return std::make_shared<MeshData>(*this); }
};

// What MFnMesh::create returns when it fills mesh data: the geometry inside that data.
struct MeshGeomRef : HostObject {
    std::shared_ptr<MeshData> data;
    MFn::Type apiType() const override { return MFn::kMeshGeom; }
};

struct StringData : DataObject {
    MString value;
    MFn::Type apiType() const override { return MFn::kStringData; }
    MFnData::Type dataType() const override { return MFnData::kString; }
    std::shared_ptr<DataObject> clone() const override { return std::make_shared<StringData>(*this); }
};

struct MatrixData : DataObject {
    MMatrix value;
    MFn::Type apiType() const override { return MFn::kMatrixData; }
    MFnData::Type dataType() const override { return MFnData::kMatrix; }
    std::shared_ptr<DataObject> clone() const override { return std::make_shared<MatrixData>(*this); }
};

struct ComponentObject : HostObject {
    MFn::Type kind = MFn::kMeshVertComponent;
    std::vector<int> elements;
    bool complete = false;
    int completeCount = 0;
    MFn::Type apiType() const override { return kind; }
    // Every element index, expanding a complete component.
    std::vector<int> indices() const;
};

}  // namespace vorlanhost
