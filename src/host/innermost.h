// The innermost alive of nested objects of one kind: state a run owns and
// the code under it reaches without having it passed down. Each object made
// while another of its kind is alive hides that one until it ends, so a
// test can give one case a fresh state of its own. The same on every host.
#pragma once

template <class T>
class Innermost {
public:
    Innermost(const Innermost&) = delete;
    Innermost& operator=(const Innermost&) = delete;

    // Null when none is alive.
    static T* Get() { return innermost_; }

protected:
    Innermost() : outer_(innermost_) { innermost_ = static_cast<T*>(this); }
    ~Innermost() { innermost_ = outer_; }

private:
    T* outer_;
    static inline T* innermost_ = nullptr;
};
