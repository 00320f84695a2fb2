// Script of the report's index page: opens the page that the report generator rendered from a
// set's report file, or shows a report file that has none in the page through its stylesheet,
// and says why when the browser refuses to read it.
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

// The folder of an address, with its final "/".
function zmpFolder(url) {
  var path = String(url).split("#")[0].split("?")[0];
  return path.substring(0, path.lastIndexOf("/") + 1);
}

// An address of the report as this page reaches it. The page's base names the folder that the
// report was written into (or will be hosted in); a page reached in another way (the output
// folder served from a web server, a report for hosting read from disk) finds the same files
// below its own folder.
function zmpHere(url) {
  try {
    var absolute = new URL(url, document.baseURI).href;
    var base = zmpFolder(new URL(document.baseURI).href);
    var here = zmpFolder(window.location.href);
    var elsewhere = new URL(base).protocol !== window.location.protocol ||
      new URL(base).host !== window.location.host;
    if (elsewhere && absolute.indexOf(base) === 0) {
      return here + absolute.substring(base.length);
    }
    return absolute;
  } catch (e) {
    return url;
  }
}

// The page that the report generator rendered beside a report file (the same name, ending
// ".html"), or null. It renders through local templates only: a report that names remote
// templates has none.
function zmpRenderedPage(xmlUrl, xslUrl) {
  if (/^[a-z][a-z0-9+.-]*:/i.test(xslUrl) && !/^file:/i.test(xslUrl)) {
    return null;
  }
  var match = /^([^#?]*)\.xml$/i.exec(xmlUrl);
  return match ? match[1] + ".html" : null;
}

// Whether a rendered page is there. A web server can be asked; a page on disk cannot be, and
// the generator wrote one beside every report file it rendered.
function zmpPageExists(url) {
  if (!/^https?:/i.test(url) || new URL(url).origin !== window.location.origin) {
    return true;
  }
  try {
    var request = new XMLHttpRequest();
    request.open("HEAD", url, false);
    request.send(null);
    return request.status >= 200 && request.status < 300;
  } catch (e) {
    return false;
  }
}

// Shows the report file at xmlUrl: its rendered page when it has one, else the file itself
// transformed in this page by the stylesheet at xslUrl; the third argument is kept for the
// index pages that pass one.
function Transform(xmlUrl, xslUrl, param) {
  xmlUrl = zmpHere(xmlUrl);
  xslUrl = xslUrl ? zmpHere(xslUrl) : xslUrl;
  var rendered = zmpRenderedPage(xmlUrl, xslUrl);
  if (rendered !== null && zmpPageExists(rendered)) {
    window.location.href = rendered;
    return;
  }
  var xml;
  try {
    xml = zmpLoad(xmlUrl);
  } catch (e) {
    // What works: with remote templates the page's script comes from the web, so the index
    // page also reads from a web server; with local templates only a new report does.
    var remote = rendered === null;
    zmpShow("Report not readable", zmpMessage(
      "<p>The browser did not let this page read the report file " + zmpEscape(xmlUrl) +
      " (" + zmpEscape(e.message) + ").</p><p>A page opened from a disk may not read other " +
      "files, and a report file opened from a disk shows as an empty page, because its " +
      "stylesheet is another file. Where the templates are local, the report generator " +
      "renders each report file to a page of its own beside it (the same name, ending " +
      "\".html\"), which every browser opens from a disk; " + (remote ?
      "this report names remote templates (" + zmpEscape(xslUrl) + "), so it has no such pages." :
      "this report file has none (" + zmpEscape(rendered) + " is missing).") +
      "</p><p>To read it, report again with local templates and open the new index page" +
      (remote ? ", or put the output folder on a web server and open its index page there" : "") +
      ".</p><p>The report file: <a href=\"" + zmpEscape(xmlUrl) + "\">" + zmpEscape(xmlUrl) +
      "</a></p>"));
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
        // Links of the report resolve against the page's base; reached in another way, the
        // page finds their files below its own folder.
        var anchors = content.getElementsByTagName("a");
        for (var k = 0; k < anchors.length; ++k) {
          var href = anchors[k].getAttribute("href");
          if (href !== null && !/^[a-z][a-z0-9+.-]*:/i.test(href)) {
            anchors[k].setAttribute("href", zmpHere(href));
          }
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
