#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>

namespace brevolta
{

/** Hosts restore state and load plug-ins on threads of their own, with stacks
    of 512 KiB to 1 MiB, far less than a test program's main thread has. Runs
    the function on a new thread whose stack holds stackBytes and waits until
    it has ended (std::thread cannot choose its stack size). Returns false when
    no such thread could be started. */
inline bool runOnThreadWithStack (std::size_t stackBytes, const std::function<void()>& function)
{
    pthread_attr_t attributes;

    if (pthread_attr_init (&attributes) != 0)
        return false;

    const auto entry = [] (void* f) -> void*
    {
        (*static_cast<const std::function<void()>*> (f))();
        return nullptr;
    };

    pthread_t thread;
    const auto started = pthread_attr_setstacksize (&attributes, stackBytes) == 0 &&
                         pthread_create (&thread, &attributes, entry, const_cast<std::function<void()>*> (&function)) == 0;
    pthread_attr_destroy (&attributes);

    if (started)
        pthread_join (thread, nullptr);

    return started;
}

/** The smallest stack a host gives the thread that restores a plug-in's state. */
constexpr std::size_t hostThreadStackBytes = 512 * 1024;

} // namespace brevolta
