#include "http/keyed_values.h"

#include <algorithm>

namespace http {

std::vector<NameValue>::iterator KeyedValues::Find(const wxString& name) {
    return std::find_if(items_.begin(), items_.end(),
                        [&](const NameValue& nv) { return nv.name.IsSameAs(name, false); });
}

std::vector<NameValue>::const_iterator KeyedValues::Find(const wxString& name) const {
    return std::find_if(items_.begin(), items_.end(),
                        [&](const NameValue& nv) { return nv.name.IsSameAs(name, false); });
}

bool KeyedValues::Set(const wxString& name, const wxString& value) {
    if (name.empty() || value.empty()) {
        return false;
    }
    auto it = Find(name);
    if (it != items_.end()) {
        it->value << "," << value;
    } else {
        items_.push_back({name, value});
    }
    return true;
}

bool KeyedValues::Remove(const wxString& name) {
    auto it = Find(name);
    if (it == items_.end()) {
        return false;
    }
    items_.erase(it);
    return true;
}

wxString KeyedValues::operator[](const wxString& name) const {
    auto it = Find(name);
    return it == items_.end() ? wxString() : it->value;
}

}  // namespace http
