// Base of objects that the device's pipeline can hold without keeping the
// device alive: views, shaders, states, buffers and textures.
//
// Two counts: the public COM count, and an internal count taken by pipeline
// bindings and by views on their resource. While the public count is above
// zero the object is in its "public phase" and holds counted references on
// what it depends on (its device, a view's resource); the phase itself holds
// one internal reference. So an object only the context still binds lets
// its device go, and dies with the bindings or with the device; everything
// the application holds keeps the device alive.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include "InterfaceSet.h"

namespace platform::com {

template <class... Interfaces>
class ChildComObject : public InterfaceSet<Interfaces...> {
public:
    ULONG STDMETHODCALLTYPE AddRef() final {
        const ULONG count = public_.fetch_add(1, std::memory_order_acq_rel) + 1;
        if (count == 1) {
            AddInternalRef();
            OnPublicPhaseBegins();
        }
        return count;
    }
    ULONG STDMETHODCALLTYPE Release() final {
        const ULONG count = public_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (count == 0) {
            OnPublicPhaseEnds();
            ReleaseInternalRef();
        }
        return count;
    }

    void AddInternalRef() { internal_.fetch_add(1, std::memory_order_relaxed); }
    void ReleaseInternalRef() {
        if (internal_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }

    // Public references right now (a swap chain asks whether its back buffer
    // is referenced by anyone else).
    ULONG PublicReferenceCount() const { return public_.load(std::memory_order_acquire); }
    // Internal references right now: the public phase's one, and one for each
    // binding or view that holds the object.
    uint32_t InternalReferenceCount() const { return internal_.load(std::memory_order_acquire); }

protected:
    // Created with one public reference, in its public phase: the derived
    // constructor takes the phase's references.
    ChildComObject() = default;
    // Take and drop the references held during the public phase; the device
    // is taken first and dropped last.
    virtual void OnPublicPhaseBegins() = 0;
    virtual void OnPublicPhaseEnds() = 0;

private:
    std::atomic<ULONG> public_{1};
    std::atomic<uint32_t> internal_{1};
};

// An internal reference: keeps the object's memory and state alive without
// keeping its device alive.
template <class T>
class InternalRef {
public:
    InternalRef() = default;
    explicit InternalRef(T* object) : object_(object) {
        if (object_ != nullptr) object_->AddInternalRef();
    }
    InternalRef(const InternalRef& other) : InternalRef(other.object_) {}
    InternalRef(InternalRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    InternalRef& operator=(InternalRef other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~InternalRef() {
        if (object_ != nullptr) object_->ReleaseInternalRef();
    }

    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

}  // namespace platform::com
