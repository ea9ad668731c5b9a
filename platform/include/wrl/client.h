// Microsoft::WRL::ComPtr: the one owning smart pointer for counted interface
// references, with the documented members the system uses.
#pragma once

#include <cstddef>
#include <utility>

#include <unknwn.h>

namespace Microsoft::WRL {

template <class T>
class ComPtr;

namespace Details {
// What `&ptr` yields: converts to the out-parameter forms, releasing the old
// reference first, as the real operator& does.
template <class T>
class ComPtrRef {
public:
    using InterfaceType = typename T::InterfaceType;

    explicit ComPtrRef(T* ptr) : ptr_(ptr) {}
    operator InterfaceType**() { return ptr_->ReleaseAndGetAddressOf(); }
    operator void**() { return reinterpret_cast<void**>(ptr_->ReleaseAndGetAddressOf()); }
    operator T*() { return ptr_; }
    InterfaceType*& operator*() { return *ptr_->ReleaseAndGetAddressOf(); }
    InterfaceType** ReleaseAndGetAddressOf() { return ptr_->ReleaseAndGetAddressOf(); }

private:
    T* ptr_;
};
}  // namespace Details

template <class T>
class ComPtr {
public:
    using InterfaceType = T;

    ComPtr() noexcept = default;
    ComPtr(std::nullptr_t) noexcept {}
    template <class U>
    ComPtr(U* other) noexcept : ptr_(other) {
        InternalAddRef();
    }
    ComPtr(const ComPtr& other) noexcept : ptr_(other.ptr_) { InternalAddRef(); }
    template <class U>
    ComPtr(const ComPtr<U>& other) noexcept : ptr_(other.Get()) {
        InternalAddRef();
    }
    ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    template <class U>
    ComPtr(ComPtr<U>&& other) noexcept : ptr_(other.Detach()) {}
    ~ComPtr() { InternalRelease(); }

    ComPtr& operator=(std::nullptr_t) noexcept {
        InternalRelease();
        return *this;
    }
    template <class U>
    ComPtr& operator=(U* other) noexcept {
        ComPtr(other).Swap(*this);
        return *this;
    }
    ComPtr& operator=(const ComPtr& other) noexcept {
        ComPtr(other).Swap(*this);
        return *this;
    }
    template <class U>
    ComPtr& operator=(const ComPtr<U>& other) noexcept {
        ComPtr(other).Swap(*this);
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept {
        ComPtr(std::move(other)).Swap(*this);
        return *this;
    }
    template <class U>
    ComPtr& operator=(ComPtr<U>&& other) noexcept {
        ComPtr(std::move(other)).Swap(*this);
        return *this;
    }

    void Swap(ComPtr& other) noexcept { std::swap(ptr_, other.ptr_); }
    void Swap(ComPtr&& other) noexcept { std::swap(ptr_, other.ptr_); }

    T* Get() const noexcept { return ptr_; }
    T* operator->() const noexcept { return ptr_; }
    explicit operator bool() const noexcept { return ptr_ != nullptr; }

    Details::ComPtrRef<ComPtr<T>> operator&() { return Details::ComPtrRef<ComPtr<T>>(this); }

    T* const* GetAddressOf() const noexcept { return &ptr_; }
    T** GetAddressOf() noexcept { return &ptr_; }
    T** ReleaseAndGetAddressOf() noexcept {
        InternalRelease();
        return &ptr_;
    }

    ULONG Reset() noexcept { return InternalRelease(); }

    // Takes over a reference without adding one.
    void Attach(T* other) noexcept {
        InternalRelease();
        ptr_ = other;
    }
    // Gives up the reference without releasing it.
    T* Detach() noexcept { return std::exchange(ptr_, nullptr); }

    HRESULT CopyTo(T** out) const noexcept {
        InternalAddRef();
        *out = ptr_;
        return S_OK;
    }
    HRESULT CopyTo(REFIID riid, void** out) const noexcept { return ptr_->QueryInterface(riid, out); }

    template <class U>
    HRESULT As(ComPtr<U>* out) const noexcept {
        return ptr_->QueryInterface(__uuidof(U), reinterpret_cast<void**>(out->ReleaseAndGetAddressOf()));
    }
    template <class U>
    HRESULT As(Details::ComPtrRef<ComPtr<U>> out) const noexcept {
        return ptr_->QueryInterface(__uuidof(U), reinterpret_cast<void**>(out.ReleaseAndGetAddressOf()));
    }

private:
    void InternalAddRef() const noexcept {
        if (ptr_ != nullptr) ptr_->AddRef();
    }
    ULONG InternalRelease() noexcept {
        ULONG count = 0;
        if (T* temp = std::exchange(ptr_, nullptr)) count = temp->Release();
        return count;
    }

    T* ptr_ = nullptr;
};

template <class T, class U>
bool operator==(const ComPtr<T>& a, const ComPtr<U>& b) noexcept {
    return a.Get() == b.Get();
}
template <class T>
bool operator==(const ComPtr<T>& a, std::nullptr_t) noexcept {
    return a.Get() == nullptr;
}

}  // namespace Microsoft::WRL

template <class T>
void** IID_PPV_ARGS_Helper(Microsoft::WRL::Details::ComPtrRef<T> pp) {
    return static_cast<void**>(pp);
}
