// What a pick or drop gives a run: its PATHs, as tunsnip-batch's arguments,
// and every file below them with a way to read it. A zip archive given is
// the folder it unpacks to; two given things of one name stay two, the
// second under "(2)/", so that the batch's search names their folders
// NAME and NAME~2 as it names two PATHs' files of one name.
import { filesOfZip } from "./unzip.js";

const readFile = (file) => () => file.arrayBuffer().then((buffer) => new Uint8Array(buffer));
const isZip = (group) => group.files.length === 1 && group.files[0].path === group.top && /\.zip$/i.test(group.top);

async function unpacked(group) {
  const file = group.files[0].file;
  const top = group.top.replace(/\.zip$/i, "") || group.top;
  try {
    const files = await filesOfZip(file);
    return { top, files: files.map(({ path, read }) => ({ path: `${top}/${path}`, read })) };
  } catch (error) {
    const failed = () => Promise.reject(new Error(`${group.top} is no zip archive the page can read: ${error.message}`));
    return { top: group.top, files: [{ path: group.top, read: failed }] };
  }
}

// `groups`: [{ top, files: [{ path, file }] }], each what one thing given
// holds: a file (its path its top) or a folder's files (paths from the top).
export async function runInputs(groups) {
  const tops = [];
  const files = [];
  const given = new Map();
  for (const group of groups) {
    const expanded = isZip(group) ? await unpacked(group)
      : { top: group.top, files: group.files.map(({ path, file }) => ({ path, read: readFile(file) })) };
    const count = (given.get(expanded.top) ?? 0) + 1;
    given.set(expanded.top, count);
    const prefix = count > 1 ? `(${count})/` : "";
    tops.push(prefix + expanded.top);
    for (const { path, read } of expanded.files) files.push({ path: prefix + path, read });
  }
  return { tops, files };
}
