#include "ComPlatfrom/common/SaveLoginInfo.h"

namespace stage::account {

SaveLoginInfo* SaveLoginInfo::shareInstance() {
    static SaveLoginInfo* instance = new SaveLoginInfo();
    return instance;
}

void SaveLoginInfo::reset() { *this = SaveLoginInfo(); }

}  // namespace stage::account
