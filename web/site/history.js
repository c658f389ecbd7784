// Undo and redo: a bounded list of edits, each able to be applied either way by its owner.
export class History {
  constructor(limit = 200) {
    this.limit = limit;
    this.done = [];
    this.undone = [];
  }

  // Records an edit that has just been made; edits undone before it can no longer be redone.
  push(edit) {
    this.done.push(edit);
    if (this.done.length > this.limit) this.done.shift();
    this.undone = [];
  }

  // The edit to take back (now counted as undone), or null.
  undo() {
    const edit = this.done.pop();
    if (edit === undefined) return null;
    this.undone.push(edit);
    return edit;
  }

  // The edit to make again (now counted as done), or null.
  redo() {
    const edit = this.undone.pop();
    if (edit === undefined) return null;
    this.done.push(edit);
    return edit;
  }

  canUndo() {
    return this.done.length > 0;
  }

  canRedo() {
    return this.undone.length > 0;
  }
}
