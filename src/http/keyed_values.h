// Ordered name/value collections with case-insensitive keyed access, shared by
// request headers, response headers, query fields and form fields.
#pragma once

#include <wx/string.h>

#include <vector>

namespace http {

// One name/value pair, in that order.
struct NameValue {
    wxString name;
    wxString value;
};

// Entries keep insertion order, which is also the order in which response
// headers are written.
class KeyedValues {
  public:
    // Stores nothing and returns false when name or value is empty. A second
    // value for a name already present (any case) is joined with ",", keeping
    // the first spelling of the name.
    bool Set(const wxString& name, const wxString& value);
    // Removes the first entry whose name matches without regard to case.
    bool Remove(const wxString& name);
    // The value of the first matching entry, or an empty text.
    wxString operator[](const wxString& name) const;

    const std::vector<NameValue>& Items() const { return items_; }
    size_t Count() const { return items_.size(); }
    bool Empty() const { return items_.empty(); }

  private:
    std::vector<NameValue>::iterator Find(const wxString& name);
    std::vector<NameValue>::const_iterator Find(const wxString& name) const;

    std::vector<NameValue> items_;
};

}  // namespace http
