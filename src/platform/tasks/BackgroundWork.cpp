/*
 * Builds one pool on first use, shared by all callers and never destroyed, so no QThreadPool
 * destructor waits for running work at exit.
 */
#include "BackgroundWork.h"

namespace vellora {

QThreadPool& backgroundThreads()
{
    static QThreadPool* const pool = [] {
        auto* threads = new QThreadPool;
        threads->setMaxThreadCount(16);
        return threads;
    }();
    return *pool;
}

} // namespace vellora
