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

void FamilyTable::MarkQuick(unsigned short family, unsigned short command) {
    std::lock_guard<std::mutex> guard(mutex_);
    quick_.insert(static_cast<unsigned int>(family) << 16 | command);
}

bool FamilyTable::IsQuick(unsigned short family, unsigned short command) const {
    std::lock_guard<std::mutex> guard(mutex_);
    return quick_.count(static_cast<unsigned int>(family) << 16 | command) != 0;
}

}  // namespace wtc
