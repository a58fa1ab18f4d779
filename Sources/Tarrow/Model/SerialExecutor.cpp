#include "Model/SerialExecutor.h"

#include <QThread>

#include <future>

SerialExecutor::SerialExecutor(std::string name) : name_(std::move(name)), thread_(new QThread), worker_(new QObject) {
    thread_->setObjectName(QString::fromStdString(name_));
    worker_->moveToThread(thread_);
    thread_->start();
}

SerialExecutor::~SerialExecutor() {
    thread_->quit();
    thread_->wait();
    // Queued jobs that never ran go with the worker.
    delete worker_;
    delete thread_;
}

void SerialExecutor::post(std::function<void()> job) {
    uint64_t number = ++posted_;
    QMetaObject::invokeMethod(
        worker_,
        [this, number, job = std::move(job)] {
            running_ = number;
            job();
            running_ = 0;
        },
        Qt::QueuedConnection);
}

void SerialExecutor::waitForPosted() {
    std::promise<void> reached;
    std::future<void> done = reached.get_future();
    post([&reached] { reached.set_value(); });
    done.wait();
}

std::optional<uint64_t> SerialExecutor::runningJob() const {
    uint64_t number = running_.load();
    if (number == 0) return std::nullopt;
    return number;
}
