// Script of the report's index page: opens a set's report file in the page through its
// stylesheet, and says why when the browser refuses to read it.
"use strict";

var zmpIndexBody = null;
var zmpIndexTitle = null;

// Called when the index page has loaded: keeps the index so a report can go back to it.
function Init() {
  zmpIndexBody = document.body.innerHTML;
  zmpIndexTitle = document.title;
  // Tells a reader of the page (and its tests) that the script ran.
  document.body.setAttribute("data-zmp", "ready");
}

function zmpBack() {
  if (zmpIndexBody !== null) {
    document.body.innerHTML = zmpIndexBody;
    document.title = zmpIndexTitle;
  }
  return false;
}

function zmpLoad(url) {
  var request = new XMLHttpRequest();
  request.open("GET", url, false);
  request.send(null);
  if (request.responseXML === null || request.responseXML.documentElement === null) {
    throw new Error("no XML document came back");
  }
  return request.responseXML;
}

function zmpEscape(text) {
  return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;");
}

function zmpShow(title, content) {
  document.title = title;
  document.body.innerHTML = "";
  var back = document.createElement("p");
  back.className = "back";
  back.innerHTML = "<a href=\"#\" onclick=\"return zmpBack()\">&larr; Back to the index</a>";
  document.body.appendChild(back);
  document.body.appendChild(content);
}

function zmpMessage(html) {
  var box = document.createElement("div");
  box.className = "report-message";
  box.innerHTML = html;
  return box;
}

// Without XSLT: one row per item with its name and the first of its language strings.
function zmpPlainTable(xml) {
  var strings = {};
  var all = xml.getElementsByTagName("string");
  for (var i = 0; i < all.length; ++i) {
    strings[all[i].getAttribute("id")] = all[i].textContent;
  }
  var table = document.createElement("table");
  table.className = "items";
  var rows = "<tr><th>Item</th><th>Index</th><th>Description</th></tr>";
  var items = xml.getElementsByTagName("items");
  if (items.length > 0) {
    for (var node = items[0].firstElementChild; node; node = node.nextElementSibling) {
      var label = "";
      var name = node.getElementsByTagName("name");
      if (name.length > 0 && strings[name[0].getAttribute("id")] !== undefined) {
        label = strings[name[0].getAttribute("id")];
      }
      rows += "<tr><td class=\"item-name\">" + zmpEscape(node.getAttribute("id") || "") +
        "</td><td>" + zmpEscape(node.getAttribute("idx") || "") + "</td><td>" +
        zmpEscape(label) + "</td></tr>";
    }
  }
  table.innerHTML = rows;
  return table;
}

// Puts the set's usage hints (usage.xml beside the report file) into the report as /vesk/usage,
// where the stylesheet finds them; without a readable hints file the report stays as it is.
function zmpAddUsageHints(xml, xmlUrl) {
  try {
    var usage = zmpLoad(new URL("usage.xml", xmlUrl).href).documentElement;
    if (usage.nodeName === "usage") {
      xml.documentElement.appendChild(xml.importNode(usage, true));
    }
  } catch (e) {
    // No hints to show.
  }
}

// Shows the report file at xmlUrl, transformed by the stylesheet at xslUrl; the third
// argument is kept for the index pages that pass one.
function Transform(xmlUrl, xslUrl, param) {
  var xml;
  try {
    xml = zmpLoad(xmlUrl);
  } catch (e) {
    zmpShow("Report not readable", zmpMessage(
      "<p>The browser did not let this page read the report file " + zmpEscape(xmlUrl) +
      " (" + zmpEscape(e.message) + ").</p><p>Browsers keep a page opened from a disk from " +
      "reading other files, and for the same reason show a report file opened from a disk as " +
      "an empty page. To read the report, serve the output folder from a web server and open " +
      "its index page there, or start the browser with access to local files allowed " +
      "(Chromium: --allow-file-access-from-files).</p><p>The report file: <a href=\"" +
      zmpEscape(xmlUrl) + "\">" + zmpEscape(xmlUrl) + "</a></p>"));
    return;
  }
  zmpAddUsageHints(xml, xmlUrl);
  var groups = xml.getElementsByTagName("group");
  var title = groups.length > 0 ? groups[0].textContent : xmlUrl;
  if (typeof XSLTProcessor !== "undefined" && xslUrl) {
    try {
      var processor = new XSLTProcessor();
      processor.importStylesheet(zmpLoad(xslUrl));
      // Relative addresses in the report then take this page's base, the report's root.
      processor.setParameter(null, "shown-in-page", "yes");
      var page = processor.transformToDocument(xml);
      var body = page && page.body ? page.body : null;
      if (body) {
        var content = document.createElement("div");
        content.className = "report";
        var links = page.getElementsByTagName("link");
        for (var i = 0; i < links.length; ++i) {
          content.appendChild(document.importNode(links[i], true));
        }
        while (body.firstChild) {
          content.appendChild(document.importNode(body.firstChild, true));
          body.removeChild(body.firstChild);
        }
        zmpShow(page.title || title, content);
        return;
      }
    } catch (e) {
      // Fall through to the plain table.
    }
  }
  var plain = document.createElement("div");
  plain.appendChild(zmpMessage("<p>This browser cannot apply the report's stylesheet; " +
    "the items of " + zmpEscape(title) + " are listed plainly.</p>"));
  plain.appendChild(zmpPlainTable(xml));
  zmpShow(title, plain);
}
