#include <wx/utils.h>

#include "portability/system_description.h"

namespace portability {

// On Windows the toolkit reads the version from the system, without a child.
wxString SystemDescription() {
    return wxGetOsDescription();
}

}  // namespace portability
