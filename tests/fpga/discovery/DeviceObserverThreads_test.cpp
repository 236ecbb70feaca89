// The device notification observer's thread over the simulated driver's device nodes (inotify),
// its start and stop, the refresh it runs per change, the listener set, and the device manager
// telling its listeners on that thread.
#include <gtest/gtest.h>
#include <time.h>

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fpga/discovery/DeviceManager.h"
#include "fpga/discovery/DeviceNotificationObserver.h"
#include "fpga/discovery/DiscoverySupport.h"

namespace {

using kxfpgatest::discoveryCodeOf;

// Polls until `done` holds; false after a generous deadline (a hang guard, not a speed goal).
bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 10000; ++i) {
    if (done()) return true;
    const timespec pause{0, 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  return done();
}

// Counts its calls; the first `failures` calls throw as a failing refresh would.
class CountingCallback : public kxzel::ICallbackVoid {
 public:
  explicit CountingCallback(int failures = 0) : failures_(failures) {}
  void call() override {
    const int n = ++calls;
    if (n <= failures_) throw std::runtime_error("refresh failed");
  }
  std::atomic<int> calls{0};

 private:
  int failures_;
};

class ObserverTest : public kxfpgatest::DiscoveryFixture {};

TEST_F(ObserverTest, StartsOnceAndStopsPromptlyWhileWaiting) {
  CountingCallback callback;
  auto observer = std::make_unique<kxzel::DeviceNotificationObserver>(kxzel::kFpgaInterfaceClass);
  observer->start(&callback);
  EXPECT_EQ(discoveryCodeOf([&] { observer->start(&callback); }), -52016);
  // The thread sits in its wait; destruction wakes it and joins.
  observer.reset();
  EXPECT_EQ(callback.calls.load(), 0);
}

TEST_F(ObserverTest, OneRefreshPerChangeAlsoAfterAFailedRefresh) {
  // The first refresh fails: it is looked at once more, and later changes refresh once each.
  CountingCallback callback(1);
  // "/dev/kx" made first: its own arrival rescans it, which could report the first node twice.
  sim_.createDeviceDirectory();
  auto observer = std::make_unique<kxzel::DeviceNotificationObserver>(kxzel::kFpgaInterfaceClass);
  observer->start(&callback);
  sim_.createDeviceNode("dev5\\varn_atomiczelddkmqt\\0");
  ASSERT_TRUE(eventually([&] { return callback.calls.load() >= 2; }));
  sim_.removeDeviceNode("dev5\\varn_atomiczelddkmqt\\0");
  ASSERT_TRUE(eventually([&] { return callback.calls.load() >= 3; }));
  sim_.createDeviceNode("dev6\\varn_atomiczelddkmqt\\0");
  ASSERT_TRUE(eventually([&] { return callback.calls.load() >= 4; }));
  // Nodes of other classes are not watched.
  sim_.createDeviceNode("dev7\\varn_kx7402k\\0");
  sim_.removeDeviceNode("dev6\\varn_atomiczelddkmqt\\0");
  ASSERT_TRUE(eventually([&] { return callback.calls.load() >= 5; }));
  observer.reset();
  EXPECT_EQ(callback.calls.load(), 5);
}

TEST(ListenerSetTest, CountsAdditionsAndNotifiesInOrder) {
  struct Recorder : kxzel::IChangeNotificationHandler {
    Recorder(std::vector<int>& log, int id) : log(log), id(id) {}
    void notify() override { log.push_back(id); }
    std::vector<int>& log;
    int id;
  };
  std::vector<int> log;
  Recorder a(log, 1);
  Recorder b(log, 2);
  Recorder unknown(log, 3);
  kxzel::ListenerSet set;
  set.notifyAll();
  EXPECT_TRUE(log.empty());

  struct Step {
    void (kxzel::ListenerSet::*op)(kxzel::IChangeNotificationHandler*);
    kxzel::IChangeNotificationHandler* listener;
    std::vector<int> notified;
  };
  const Step steps[] = {
      {&kxzel::ListenerSet::add, &a, {1}},       {&kxzel::ListenerSet::add, &b, {1, 2}},
      {&kxzel::ListenerSet::add, &a, {1, 2}},  // counted, not listed twice
      {&kxzel::ListenerSet::remove, &a, {1, 2}}, {&kxzel::ListenerSet::remove, &unknown, {1, 2}},
      {&kxzel::ListenerSet::remove, &a, {2}},    {&kxzel::ListenerSet::add, &a, {2, 1}},
  };
  for (const Step& step : steps) {
    (set.*step.op)(step.listener);
    log.clear();
    set.notifyAll();
    EXPECT_EQ(log, step.notified);
  }

  // A listener that removes itself from inside its notify.
  struct Leaver : kxzel::IChangeNotificationHandler {
    explicit Leaver(kxzel::ListenerSet& set) : set(set) {}
    void notify() override {
      ++calls;
      set.remove(this);
    }
    kxzel::ListenerSet& set;
    int calls = 0;
  };
  Leaver leaver(set);
  set.add(&leaver);
  set.notifyAll();
  set.notifyAll();
  EXPECT_EQ(leaver.calls, 1);
}

// What one listener does from inside its first notify, over the listener set and over the
// device manager: whoever is still listed at its turn is called once, whoever left is not,
// and whoever arrives waits for the next notification.
TEST_F(ObserverTest, ListenersLeavingWhileNotifiedCostNoOtherItsCall) {
  struct Registry {
    std::function<void(kxzel::IChangeNotificationHandler*)> add;
    std::function<void(kxzel::IChangeNotificationHandler*)> remove;
    std::function<void()> notifyAll;
  };
  kxzel::ListenerSet set;
  auto library = [] {
    kxerr_Status unbound = kxerr::freshStatus();
    unbound.code = -52005;
    return std::make_unique<kxzel::QPxiLibrary>(unbound);
  }();
  kxzel::PxiDeviceManager manager(kxzel::kFpgaInterfaceClass);
  manager.setPxiFields(&atomiczelhal::PciModelNameIdentifierCodegen::instance(), library.get());
  const std::pair<const char*, Registry> registries[] = {
      {"listener set",
       {[&](kxzel::IChangeNotificationHandler* l) { set.add(l); },
        [&](kxzel::IChangeNotificationHandler* l) { set.remove(l); }, [&] { set.notifyAll(); }}},
      {"device manager",
       {[&](kxzel::IChangeNotificationHandler* l) { manager.addChangeListener(l); },
        [&](kxzel::IChangeNotificationHandler* l) { manager.removeChangeListener(l); },
        [&] { manager.refresh(); }}},
  };

  // A, B and C are registered, D is not; `ops` are pairs of '-' remove, '+' add, 'x' remove and
  // destroy, then the listener, done once by `actor`. Counts of A to D after two notifications.
  struct Row {
    const char* what;
    char actor;
    const char* ops;
    std::array<int, 4> first;
    std::array<int, 4> second;
  };
  const Row rows[] = {
      {"A leaves", 'A', "-A", {1, 1, 1, 0}, {1, 2, 2, 0}},
      {"A removes C", 'A', "-C", {1, 1, 0, 0}, {2, 2, 0, 0}},
      {"A leaves and removes C", 'A', "-A-C", {1, 1, 0, 0}, {1, 2, 0, 0}},
      {"A removes and destroys B", 'A', "xB", {1, 0, 1, 0}, {2, 0, 2, 0}},
      {"B removes A after its turn", 'B', "-A", {1, 1, 1, 0}, {1, 2, 2, 0}},
      {"C leaves last", 'C', "-C", {1, 1, 1, 0}, {2, 2, 1, 0}},
      {"A removes C and adds it again", 'A', "-C+C", {1, 1, 0, 0}, {2, 2, 1, 0}},
      {"A adds D", 'A', "+D", {1, 1, 1, 0}, {2, 2, 2, 1}},
  };

  struct Listener : kxzel::IChangeNotificationHandler {
    Listener(int& calls, std::function<void()>& onFirst) : calls(calls), onFirst(onFirst) {}
    void notify() override {
      if (calls++ == 0 && onFirst) onFirst();
    }
    int& calls;
    std::function<void()>& onFirst;
  };
  for (const auto& [kind, registry] : registries) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(kind) + ": " + row.what);
      std::array<int, 4> calls{};
      std::array<std::function<void()>, 4> onFirst;
      std::array<std::unique_ptr<Listener>, 4> listeners;
      for (int i = 0; i < 4; ++i) listeners[i] = std::make_unique<Listener>(calls[i], onFirst[i]);
      for (int i = 0; i < 3; ++i) registry.add(listeners[i].get());
      onFirst[row.actor - 'A'] = [&, ops = std::string(row.ops)] {
        for (size_t k = 0; k + 1 < ops.size(); k += 2) {
          std::unique_ptr<Listener>& target = listeners[ops[k + 1] - 'A'];
          if (ops[k] == '+') {
            registry.add(target.get());
          } else {
            registry.remove(target.get());
            if (ops[k] == 'x') target.reset();  // its owner may destroy it once removed
          }
        }
      };
      registry.notifyAll();
      EXPECT_EQ(calls, row.first);
      registry.notifyAll();
      EXPECT_EQ(calls, row.second);
      for (const auto& listener : listeners) registry.remove(listener.get());
    }
  }
}

TEST_F(ObserverTest, TheManagerTellsItsListenersOnTheObserverThread) {
  struct Listener : kxzel::IChangeNotificationHandler {
    void notify() override {
      std::lock_guard<std::mutex> lock(mutex);
      threads.push_back(std::this_thread::get_id());
    }
    size_t count() {
      std::lock_guard<std::mutex> lock(mutex);
      return threads.size();
    }
    std::mutex mutex;
    std::vector<std::thread::id> threads;
  };
  kxerr_Status status = kxerr::freshStatus();
  kxzel::QPxiLibrary library(status);
  kxqpxisim::addDevice(3, 0, 0, 1, 2);
  Listener listener;
  {
    kxzel::PxiDeviceManager manager(kxzel::kFpgaInterfaceClass);
    manager.setPxiFields(&atomiczelhal::PciModelNameIdentifierCodegen::instance(), &library);
    manager.refresh();
    manager.addChangeListener(&listener);
    sim_.createDeviceDirectory();
    manager.startObserver();

    // A device arrives: its node is created with it.
    const std::string path = kxfpgatest::addFpgaDevice(sim_, "dev0");
    ASSERT_TRUE(eventually([&] { return listener.count() >= 1; }));
    kxzel::DeviceInfoList list;
    uint64_t generation = 0;
    manager.getDevices(list, generation);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->defaultName, "PXI1Slot2");
    auto opened = manager.openDevice(path);

    // Its node goes.
    sim_.removeDeviceNode(path.substr(std::string("/dev/kx/").size()));
    ASSERT_TRUE(eventually([&] { return listener.count() >= 2; }));
  }
  ASSERT_EQ(listener.threads.size(), 2u);
  EXPECT_NE(listener.threads[0], std::this_thread::get_id());
  EXPECT_EQ(listener.threads[0], listener.threads[1]);
  kxerr::releaseStatus(status);
}

}  // namespace
