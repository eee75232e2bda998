// Binds the named nodes of a screen's layout to its typed members, for the screens'
// onAssignMember: `bind(member, "name")` answers whether the node being assigned has that name
// and, when it has, keeps it in the member. A node of another kind binds as null and is logged
// as a failed assertion naming the layout and the member.
//
//     const MemberBinder binder(LAYOUT_NAME, memberName, node);
//     return binder.bind(mTitleLabel, "titleLabel") || binder.bind(mOKButton, "okButton");
#pragma once

#include <string>

#include "engine/base/RefPtr.h"
#include "engine/scene/Node.h"

class MemberBinder {
  public:
    MemberBinder(const char* layoutName, const std::string& memberName, engine::Node* node)
        : mLayoutName(layoutName), mMemberName(memberName), mNode(node) {}

    template <class T>
    bool bind(engine::RefPtr<T>& member, const char* name) const {
        if (mMemberName != name) return false;
        T* typed = dynamic_cast<T*>(mNode);
        if (typed == nullptr) reportOtherKind(name);
        member = typed;
        return true;
    }

  private:
    void reportOtherKind(const char* name) const;

    const char* mLayoutName;
    const std::string& mMemberName;
    engine::Node* mNode;
};
