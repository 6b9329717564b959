// An ordered list of selected nodes, DAG paths (with optional components) and plugs.
#pragma once

#include <vector>

#include <maya/MDagPath.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MStatus.h>
#include <maya/MStringArray.h>

class MSelectionList {
public:
    enum MergeStrategy { kMergeNormal = 0, kXORWithList, kRemoveFromList };

    MSelectionList() = default;
    MSelectionList(const MSelectionList&) = default;
    MSelectionList& operator=(const MSelectionList&) = default;

    // A node name, a DAG path ("|a|b" or a unique partial path) or a plug ("node.attr[1]").
    // A name matching nothing fails with kInvalidParameter.
    MStatus add(const MString& matchString, const bool searchChildNamespacesToo = false);
    MStatus add(const MObject& object, const bool mergeWithExisting = false);
    MStatus add(const MDagPath& object, const MObject& component = MObject::kNullObj,
                const bool mergeWithExisting = false);
    MStatus add(const MPlug& plug, const bool mergeWithExisting = false);

    MStatus getDagPath(unsigned int index, MDagPath& dagPath, MObject& component = MObject::kNullObj) const;
    MStatus getDependNode(unsigned int index, MObject& depNode) const;
    MStatus getPlug(unsigned int index, MPlug& plug) const;
    unsigned int length(MStatus* ReturnStatus = NULL) const;
    bool isEmpty(MStatus* ReturnStatus = NULL) const { return length(ReturnStatus) == 0; }
    MStatus clear();
    MStatus remove(unsigned int index);
    MStatus getSelectionStrings(MStringArray& out) const;

#ifdef VORLAN_HOST_INTERNALS
    MStatus merge(const MSelectionList& other, MergeStrategy strategy = kMergeNormal);
    bool hasItem(const MObject& node) const;
    // Drops items whose nodes left the scene.
    void pruneDeleted();
#endif

private:
    struct Item {
        MObject node;
        MDagPath path;  // empty for a dependency node or plug
        MObject component;
        MPlug plug;
        bool isPlug = false;
    };
    bool sameItem(const Item& a, const Item& b) const;
    std::vector<Item> items_;
};
