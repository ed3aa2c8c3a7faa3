#pragma once
// Root of the control classes: lets observers hear about changes to a control. The panel attaches
// none, so the list exists only once somebody attaches an observer.

#include <atomic>

#include "core/PtrArray.h"

class ISubject;

class IObserver
{
public:
  virtual ~IObserver() = default;
  virtual void SubjectChanged(ISubject* subject) = 0;
};

class ISubject
{
public:
  ISubject() = default;
  ISubject(const ISubject&) = delete;
  ISubject& operator=(const ISubject&) = delete;
  // Releases the list, not the observers.
  virtual ~ISubject();

  // User-interface thread only. The observer must outlive its attachment.
  void AttachObserver(IObserver* observer);

  // Tells every observer in attachment order, once per run of changes. With no observers the
  // change stays pending, so a later observer still hears about it.
  void NotifyObservers();

protected:
  // May be called from the thread that mirrors parameter values as well as the UI thread.
  void MarkChanged() { mChanged.store(true); }

private:
  PtrArray<IObserver>* mObservers = nullptr;
  std::atomic<bool> mChanged{false};
};
