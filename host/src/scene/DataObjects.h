// Data values that typed attributes hold (mesh, string, matrix) and components.
#pragma once

#include <memory>
#include <vector>

#include <maya/MFnData.h>
#include <maya/MMatrix.h>
#include <maya/MString.h>

#include "mesh/MeshGeometry.h"
#include "scene/HostObject.h"

namespace vorlanhost {

struct DataObject : HostObject {
    virtual std::shared_ptr<DataObject> clone() const = 0;
    virtual MFnData::Type dataType() const = 0;
};

// Mesh data: the geometry plus its geometry transform matrix (world meshes carry their
// instance's world matrix here; points stay in object space).
//
// Copies share one geometry until one of them is edited (copy on write): values travel along
// connections and through deformer chains by copy, and a million-point mesh must not be copied
// at every step. Readers use the const geometry(); the non-const one is for edits and makes the
// geometry private to this data first.
struct MeshData : DataObject {
    MMatrix matrix;
    const MeshGeometry& geometry() const { return *geometry_; }
    MeshGeometry& geometry() {
        if (geometry_.use_count() > 1) geometry_ = std::make_shared<MeshGeometry>(*geometry_);
        return *geometry_;
    }
    MFn::Type apiType() const override { return MFn::kMeshData; }
    MFnData::Type dataType() const override { return MFnData::kMesh; }
    std::shared_ptr<DataObject> clone() const override { return std::make_shared<MeshData>(*this); }

private:
    std::shared_ptr<MeshGeometry> geometry_ = std::make_shared<MeshGeometry>();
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
