// Form and query fields of a request.
#pragma once

#include <vector>

#include "http/keyed_values.h"

namespace http {

using Field = NameValue;
using FieldArray = std::vector<Field>;

class Fields : public KeyedValues {};

}  // namespace http
