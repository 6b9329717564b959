// Where plug-ins register the creators of their draw overrides, by draw classification.
//
// A node type is drawn by an override when one entry of its registration classification (entries
// separated by ':') equals a registered draw classification. Several registrants may register one
// classification; the latest registration is the one used.
#pragma once

#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

namespace MHWRender {

class MPxDrawOverride;

class MDrawRegistry {
public:
    typedef MPxDrawOverride* (*DrawOverrideCreator)(const MObject& obj);

    // kInvalidParameter when the classification does not start with "drawdb/geometry", the
    // registrant id is empty, the creator is null, or this registrant already registered it.
    static MStatus registerDrawOverrideCreator(const MString& drawClassification, const MString& registrantId,
                                               DrawOverrideCreator creator);
    // kInvalidParameter when nothing is registered under the pair. The overrides it created are
    // destroyed (with their user data).
    static MStatus deregisterDrawOverrideCreator(const MString& drawClassification,
                                                 const MString& registrantId);
};

}  // namespace MHWRender
