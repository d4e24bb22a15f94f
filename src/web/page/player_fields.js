// The values a player reads that tunsnip's INI does not hold: the file's
// versions, each song's length, fade and channel map. Shown as the file
// holds them, set as the keys tunstitch takes (written into the INI text,
// taken out again when emptied), and marked where a build gave a new file's.
import { element } from "./dom.js";
import { state } from "./state.js";

const kTicksPerSecond = 50;
const keyLine = (key) => new RegExp(`^\\s*${key}\\s*=`, "i");

function valueWords(key, value) {
  if (Array.isArray(value)) return value.join(",");
  if (/length/i.test(key)) return value ? `${value} (${(value / kTicksPerSecond).toFixed(1)} s)` : "0 (the player decides)";
  return String(value);
}

// The lines where each part of the INI begins: the header at 0, then each song's NewSong line.
function partStarts(lines) {
  const newSong = keyLine(state.iniKeys.newSong);
  return [0, ...lines.flatMap((line, k) => (newSong.test(line) ? [k] : []))];
}

// The value of `key` in part `part` (0 the header, k + 1 song k), or "".
function valueIn(lines, part, key) {
  const starts = partStarts(lines);
  const end = starts[part + 1] ?? lines.length;
  const found = lines.slice(starts[part], end).find((line) => keyLine(key).test(line));
  return found ? found.slice(found.indexOf("=") + 1).trim() : "";
}

// The lines with `key` set to `value` in part `part`, or taken out for "".
function withValue(lines, part, key, value) {
  const starts = partStarts(lines);
  if (part >= starts.length) return lines;
  const end = starts[part + 1] ?? lines.length;
  const at = lines.slice(starts[part], end).findIndex((line) => keyLine(key).test(line));
  const changed = [...lines];
  if (at >= 0) changed.splice(starts[part] + at, 1, ...(value ? [`${key}=${value}`] : []));
  // A song's keys go after its NewSong line, the file's before the first song.
  else if (value) changed.splice(part ? starts[part] + 1 : (starts[1] ?? lines.length), 0, `${key}=${value}`);
  return changed;
}

// `text`: the editor's INI text ({ textarea, setText }).
export function playerFields(result, text) {
  const keys = state.iniKeys;
  const fields = [];
  const rows = [];
  const row = (part, key, inFile, label) => {
    const input = element("input", { type: "text", inputmode: /ChannelMap/i.test(key) ? "text" : "numeric", size: "10",
      "aria-label": `${label} ${key}`, placeholder: "the original's", "data-key": key, "data-part": part });
    const warning = element("span", { class: "fell-back", role: "note" });
    input.addEventListener("change", () => text.setText(withValue(text.textarea.value.split("\n"), part, key, input.value.trim()).join("\n")));
    fields.push({ part, key, input, warning });
    rows.push(element("tr", {}, element("td", { "data-label": "Of" }, label), element("td", { "data-label": "Key" }, element("code", {}, key)),
      element("td", { "data-label": "In the file" }, inFile === undefined ? "" : valueWords(key, inFile)),
      element("td", { "data-label": "Set here" }, input, " ", warning)));
  };
  keys.file.forEach((key, k) => row(0, key, [result.fileVersion, result.playerVersion][k], "the file"));
  result.songs.forEach((_, song) => {
    const values = result.songValues?.[song];
    keys.song.forEach((key, k) => row(song + 1, key, values && [values.songLength, values.fadeLength, values.channelMap][k], `song ${song}`));
  });
  const view = element("details", { class: "player-fields" },
    element("summary", {}, "Lengths, channel maps and versions"),
    element("p", { class: "hint" }, "What a player reads that the INI leaves out. Empty: the build takes the original's value; a value set here is written into the INI as its key."),
    element("div", { class: "table-frame" }, element("table", { class: "songs" },
      element("thead", {}, element("tr", {}, ...["Of", "Key", "In the file", "Set here"].map((heading) => element("th", { scope: "col" }, heading)))),
      element("tbody", {}, ...rows))));
  return {
    view,
    // The inputs follow the INI text as edited.
    readText() {
      const lines = text.textarea.value.split("\n");
      for (const { part, key, input } of fields) input.value = valueIn(lines, part, key);
    },
    // After a build: which values fell back to a new file's.
    showFellBack(fellBack) {
      for (const { part, key, warning } of fields) {
        const fell = part ? fellBack?.songs[part - 1]?.includes(key) : fellBack?.file.includes(key);
        warning.textContent = fell ? "\u26a0 the build gave this a new file's value" : "";
      }
      if (fields.some(({ warning }) => warning.textContent)) view.open = true;
    },
  };
}
