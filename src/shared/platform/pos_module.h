#pragma once

#include <QFunctionPointer>
#include <QString>

#include <memory>

namespace quorvale {

// The terminal's modules: shared libraries built beside it, each around a heavy library that few
// terminals use every day (sound, speech). A module is loaded the first time one of its entry
// points is asked for, and stays loaded for the rest of the process.

// The entry point `symbol` of `module` ("quorvale_pos_media"), looked for in the program's own
// folder, then in "lib" beside that folder; null when the module or the entry point is missing
// (the reason is logged once per module).
QFunctionPointer posModuleEntry(const QString &module, const char *symbol);

// One object that a module makes through an entry point without arguments (returning a new T,
// which this owner then holds), made the first time it is asked for.
template <class T> class PosModuleObject
{
public:
    PosModuleObject(QString module, const char *entry)
        : m_module(std::move(module))
        , m_entry(entry)
    {
    }

    // Null when the module or its entry point cannot be found (asked once).
    T *get()
    {
        if (!m_tried) {
            m_tried = true;
            using Make = T *(*)();
            if (auto make = reinterpret_cast<Make>(posModuleEntry(m_module, m_entry)))
                m_object.reset(make());
        }
        return m_object.get();
    }
    // The object if it has been made; never loads the module.
    T *made() const { return m_object.get(); }

private:
    QString m_module;
    const char *m_entry;
    bool m_tried = false;
    std::unique_ptr<T> m_object;
};

} // namespace quorvale
