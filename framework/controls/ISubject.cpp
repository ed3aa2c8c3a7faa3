/*
 * Builds the observer list on first attachment and walks it when a change is pending.
 */
#include "controls/ISubject.h"

ISubject::~ISubject()
{
  if (mObservers)
    mObservers->Empty(false);
  delete mObservers;
}

void ISubject::AttachObserver(IObserver* observer)
{
  if (!mObservers)
    mObservers = new PtrArray<IObserver>();
  mObservers->Add(observer);
}

void ISubject::NotifyObservers()
{
  // Clearing the flag before the calls keeps a change made during them pending.
  if (!mObservers || !mChanged.exchange(false))
    return;
  const int n = mObservers->Count();
  for (int i = 0; i < n; ++i)
    mObservers->Get(i)->SubjectChanged(this);
}
