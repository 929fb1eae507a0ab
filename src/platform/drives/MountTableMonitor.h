#pragma once

#include <QObject>

class QSocketNotifier;

namespace vellora {

/// Reports every mount and unmount on the system: the kernel flags the mount table as changed,
/// which a socket notifier sees as an exceptional condition. Main thread only.
class MountTableMonitor : public QObject {
    Q_OBJECT

public:
    explicit MountTableMonitor(QObject* parent = nullptr);
    ~MountTableMonitor() override;

signals:
    void mountTableChanged();

private:
    void readMountTable() const;

    int m_descriptor = -1;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace vellora
