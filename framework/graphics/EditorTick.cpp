/*
 * Decides what one editor tick does and carries out value-entry requests. PlanTick answers with
 * the work; after a paint with an open box it leaves EntryRefresh behind, which the next tick
 * returns as ValueEntry and RunValueEntryRequest turns back into EntryIdle.
 */
#include "graphics/EditorTick.h"

#include "graphics/IGraphicsBase.h"

TickWork PlanTick(IGraphicsBase& editor, IValueEntry& entry, bool boxOpen, IBounds& region)
{
  if (boxOpen && entry.State() == EntryEditing)
    return TickWork::Rest;
  if (boxOpen && entry.State() != EntryIdle)
    return TickWork::ValueEntry;
  // CollectDirty only extends the region, so a rectangle left from an earlier tick must be cleared
  // first.
  region = IBounds();
  if (!editor.CollectDirty(region))
    return TickWork::Rest;
  if (boxOpen)
    entry.SetState(EntryRefresh);
  return TickWork::Paint;
}

void RunValueEntryRequest(IValueEntry& entry, IValueEntryBox& box)
{
  switch (entry.State())
  {
  case EntryRefresh:
  {
    char text[IValueEntry::kTextSize];
    entry.CurrentText(text);
    box.SetBoxText(text);
    entry.SetState(EntryIdle);
    break;
  }
  case EntryCancel:
    box.DestroyBox();
    entry.End();
    break;
  case EntryCommit:
  {
    char text[IValueEntry::kTextSize] = {};
    box.GetBoxText(text, IValueEntry::kTextSize);
    // The text is read and committed before the box that holds it is destroyed.
    entry.Commit(text);
    box.DestroyBox();
    entry.End();
    break;
  }
  default:
    entry.SetState(EntryIdle);
    break;
  }
}
