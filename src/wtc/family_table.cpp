#include "wtc/family_table.h"

namespace wtc {

void FamilyTable::Set(unsigned short family, wtcFamilyHandler handler) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (handler == nullptr) {
        handlers_.erase(family);
    } else {
        handlers_[family] = handler;
    }
}

wtcFamilyHandler FamilyTable::Find(unsigned short family) const {
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = handlers_.find(family);
    return it == handlers_.end() ? nullptr : it->second;
}

}  // namespace wtc
