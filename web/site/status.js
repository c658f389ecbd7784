// The status line, a live region: the verdict or the page's own words for a failure (what is
// wrong and where), the summary or the program's exact message beside them, and progress.
const verdict = document.getElementById('verdict');
const summary = document.getElementById('summary');
const progress = document.getElementById('progress');

// Shows `words` (the page's sentence) and `detail` (a summary, or the program's exact message);
// `failure` colours both as a failure.
export function showStatus(words, detail = '', failure = false) {
  verdict.textContent = words;
  verdict.classList.toggle('failure', failure);
  summary.textContent = detail;
  summary.classList.toggle('failure', failure);
}

export function showProgress(text) {
  progress.textContent = text;
}

export function clearStatus() {
  showStatus('', '');
  showProgress('');
}
