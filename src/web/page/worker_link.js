// The page's line to its worker, which holds the C++ core. The worker's text
// comes from worker-source.js (the global `workerSource`), started from a
// Blob URL, which works from disk where loading a second file cannot.
export function newWorker() {
  return new Worker(URL.createObjectURL(new Blob([workerSource], { type: "text/javascript" })));
}

const worker = newWorker();
const listeners = new Map();

// `listener` hears every message of `type` ("ready", "plan", "results",
// "done", "batch-zip", "built"), and "stopped" when the worker failed in a
// way it could not report on a file.
export function onWorker(type, listener) {
  listeners.set(type, listener);
}

export function toWorker(message, transfer = []) {
  worker.postMessage(message, transfer);
}

worker.onmessage = ({ data }) => listeners.get(data.type)?.(data);
worker.onerror = (event) => {
  event.preventDefault();
  listeners.get("stopped")?.({ message: event.message || "the page's worker stopped" });
};
