#pragma once
// Record conversion through the JSON form: a record is written as JSON and read
// back as the target type, so fields are matched by name. Members the target
// lacks are dropped; target fields the source lacks keep the target
// constructor's values. Works for every type with to_json / from_json for
// nlohmann's ordered_json (every record with a field table has them).

#include <nlohmann/json.hpp>

namespace tambrell {

struct Extension {
    Extension() = delete;

    /// A copy of `source` that shares nothing with it.
    template <class T> static T Clone(const T& source) { return Clone<T, T>(source); }

    /// `source` read as a U. A member whose type does not fit U's field fails
    /// with the reader's error.
    template <class T, class U> static U Clone(const T& source) {
        nlohmann::ordered_json json = source;
        U target{};
        json.get_to(target);
        return target;
    }
};

} // namespace tambrell
