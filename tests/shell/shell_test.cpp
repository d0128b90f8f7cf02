#include "shell/shell_test.h"

#include <wx/evtloop.h>

#include "support/wait.h"

namespace shell_tests {

bool PumpUntil(const std::function<bool()>& pred) {
    return testing_support::Eventually([&] {
        wxTheApp->Yield(true);
        return pred();
    });
}

}  // namespace shell_tests
