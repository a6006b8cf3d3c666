#pragma once

#include "core/json_strict_readers.h"

#include <QString>

#include <stdexcept>

namespace quorvale {

// A catalog, tables or order answer that breaks its format: a present value of another kind
// than the format states. Nothing partial is returned; callers treat it as a failed refresh or
// load. The text names the place (keys and indices only, never a value).
class CashierMappingError : public std::runtime_error
{
public:
    explicit CashierMappingError(const json::TypeError &cause)
        : std::runtime_error(cause.what())
        , m_path(cause.path())
    {
    }
    const QString &path() const { return m_path; }

private:
    QString m_path;
};

// Runs a mapping and turns a reader's type error into the cashier's one error.
template <class Map> auto cashierMapping(Map &&map) -> decltype(map())
{
    try {
        return map();
    } catch (const json::TypeError &error) {
        throw CashierMappingError(error);
    }
}

} // namespace quorvale
