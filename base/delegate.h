// Delegate lists: a model object (image-viewing state, folder state, the main
// frame's settings) tells every subscribed view or control that something
// changed without knowing their classes. Invoked on the thread that changes the model.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace Delegate {

// A callback without arguments or result.
class Base {
public:
    virtual ~Base() = default;
    virtual void Invoke() = 0;
    // The object called, for Event::Remove; null when there is none.
    virtual const void* Target() const { return nullptr; }
};

// Calls a member function without arguments on one object.
template <typename T>
class Delegate0 final : public Base {
public:
    using Method = void (T::*)();

    Delegate0(T* object, Method method) : m_object(object), m_method(method) {}
    void Invoke() override { (m_object->*m_method)(); }
    const void* Target() const override { return m_object; }

private:
    T* m_object;
    Method m_method;
};

// An ordered list of owned delegates, invoked in the order they were added.
class Event {
public:
    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Throws std::bad_alloc when the delegate cannot be allocated.
    void Add(std::unique_ptr<Base> delegate) { m_delegates.push_back(std::move(delegate)); }

    template <typename T>
    void Add(T* object, typename Delegate0<T>::Method method)
    {
        Add(std::make_unique<Delegate0<T>>(object, method));
    }

    // Takes out every delegate that calls the object: a subscriber that goes
    // before the event leaves nothing behind that would call it.
    void Remove(const void* object)
    {
        std::erase_if(m_delegates, [object](const std::unique_ptr<Base>& d) { return d->Target() == object; });
    }

    // Calls the delegates that were there when the call began; one added by a
    // delegate meanwhile is first called by the next Invoke. (Adding may move
    // the list, so the delegates are reached by index, never by iterator; one
    // removed meanwhile shortens the walk.)
    void Invoke()
    {
        const std::size_t count = m_delegates.size();
        for (std::size_t i = 0; i < count && i < m_delegates.size(); ++i)
            m_delegates[i]->Invoke();
    }

    bool IsEmpty() const { return m_delegates.empty(); }

private:
    std::vector<std::unique_ptr<Base>> m_delegates;
};

} // namespace Delegate
