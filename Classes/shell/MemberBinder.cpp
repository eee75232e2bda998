/*
 * Logs a layout node whose type does not match its member.
 */
#include "Classes/shell/MemberBinder.h"

#include "engine/base/Log.h"

void MemberBinder::reportOtherKind(const char* name) const {
    engine::logError("%s: assertion failed: member \"%s\" is of another kind", mLayoutName, name);
}
