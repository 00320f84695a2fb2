<?xml version="1.0" encoding="iso-8859-1"?>
<!-- Pieces that every report page shares: language strings, references, formats, type details. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

  <!-- Language strings stand once in /vesk/strings; their uses point at them by key. -->
  <xsl:key name="text" match="/vesk/strings/string" use="@id"/>

  <xsl:template name="text-of">
    <xsl:param name="use"/>
    <xsl:if test="$use">
      <xsl:value-of select="key('text', $use/@id)"/>
    </xsl:if>
  </xsl:template>

  <!-- The name, comment and unit strings of an item or member, as one cell. -->
  <xsl:template name="labels">
    <xsl:if test="name">
      <div class="name"><xsl:call-template name="text-of"><xsl:with-param name="use" select="name"/></xsl:call-template></div>
    </xsl:if>
    <xsl:if test="comment">
      <div class="comment"><xsl:call-template name="text-of"><xsl:with-param name="use" select="comment"/></xsl:call-template></div>
    </xsl:if>
    <xsl:if test="unit">
      <div class="unit">Unit: <xsl:call-template name="text-of"><xsl:with-param name="use" select="unit"/></xsl:call-template></div>
    </xsl:if>
  </xsl:template>

  <!-- A reference: a link when the report knows where the referee is described, to the
       referee's row. A relative address names a file below the report's root (the output
       folder, or the host of a hosted report). A report file lies one folder below that root;
       a report shown in the index page (zmp.js sets shown-in-page) takes the page's base, the
       root itself. Relative addresses keep whatever the root's name holds (non-ASCII, "#",
       "%") out of the address. A page rendered ahead of time (rendered-page) links the pages
       of the other report files, which the report generator rendered beside them. -->
  <xsl:param name="shown-in-page" select="''"/>
  <xsl:param name="rendered-page" select="''"/>
  <!-- Where a rendered page goes back to, and the look of the templates put into it. -->
  <xsl:param name="index-href" select="''"/>
  <xsl:param name="inline-css" select="''"/>

  <xsl:template name="ref-address">
    <xsl:variable name="relative" select="not(contains(@href, '://') or starts-with(@href, '/'))"/>
    <xsl:variable name="file">
      <xsl:choose>
        <xsl:when test="contains(@href, '#')"><xsl:value-of select="substring-before(@href, '#')"/></xsl:when>
        <xsl:otherwise><xsl:value-of select="@href"/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:choose>
      <xsl:when test="$relative and string($rendered-page) and substring($file, string-length($file) - 3) = '.xml'">
        <xsl:value-of select="concat('../', substring($file, 1, string-length($file) - 4), '.html', substring(@href, string-length($file) + 1))"/>
      </xsl:when>
      <xsl:when test="not($relative) or string($shown-in-page)">
        <xsl:value-of select="@href"/>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="concat('../', @href)"/></xsl:otherwise>
    </xsl:choose>
    <xsl:if test="not(contains(@href, '#')) and string(.)">#<xsl:value-of select="."/></xsl:if>
  </xsl:template>

  <xsl:template match="ref">
    <xsl:choose>
      <xsl:when test="@href">
        <a class="ref"><xsl:attribute name="href"><xsl:call-template name="ref-address"/></xsl:attribute><xsl:value-of select="."/></a>
      </xsl:when>
      <xsl:otherwise><span class="ref"><xsl:value-of select="."/></span></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="refs">
    <div class="refs">Used by:
      <xsl:for-each select="ref">
        <xsl:if test="position() &gt; 1">, </xsl:if>
        <xsl:apply-templates select="."/>
      </xsl:for-each>
    </div>
  </xsl:template>

  <xsl:template match="formats">
    <table class="formats">
      <xsl:for-each select="format">
        <tr><td class="format-id"><xsl:value-of select="@id"/></td><td><code><xsl:value-of select="."/></code></td></tr>
      </xsl:for-each>
    </table>
  </xsl:template>

  <!-- The type of an item or member: its kind, limits and scaling, members to any depth. -->
  <!-- The limits of a scalar or bitfield. "min" and "max" are raw numbers; a scaled field shows
       the engineering values, s x (raw + c), which its unit and formats speak of, and the raw
       limits after them. -->
  <xsl:template name="range">
    <xsl:variable name="s" select="number(scaling/s)"/>
    <xsl:variable name="c" select="number(scaling/c)"/>
    <!-- a and c are whole numbers, so the values have no more decimals than 10^b has. -->
    <xsl:variable name="places">
      <xsl:choose>
        <xsl:when test="number(scaling/b) &lt; 0"><xsl:value-of select="-number(scaling/b)"/></xsl:when>
        <xsl:otherwise>0</xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:variable name="pattern" select="concat('0', substring('.###############', 1, $places + ($places &gt; 0)))"/>
    <xsl:choose>
      <xsl:when test="scaling and ($s != 1 or $c != 0) and $s = $s and $c = $c and number(min) = number(min) and number(max) = number(max)">
        <xsl:value-of select="format-number($s * (min + $c), $pattern)"/>..<xsl:value-of select="format-number($s * (max + $c), $pattern)"/>
        <span class="raw"> (raw <xsl:value-of select="min"/>..<xsl:value-of select="max"/>
          <xsl:if test="$c != 0">, offset <xsl:value-of select="scaling/c"/></xsl:if>, scaled by <xsl:value-of select="scaling/s"/>)</span>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="min"/>..<xsl:value-of select="max"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="scalar" mode="type">
    <span class="kind"><xsl:value-of select="nc-type"/></span>
    <xsl:text> </xsl:text><xsl:call-template name="range"/>
    <xsl:if test="invalid"> (invalid raw <xsl:value-of select="invalid"/>)</xsl:if>
    <xsl:if test="array-size"> [<xsl:value-of select="array-size"/>]</xsl:if>
  </xsl:template>

  <xsl:template match="float" mode="type">
    <span class="kind"><xsl:choose><xsl:when test="nc-type"><xsl:value-of select="nc-type"/></xsl:when><xsl:otherwise>float</xsl:otherwise></xsl:choose></span>
    <xsl:text> </xsl:text><xsl:value-of select="min"/>..<xsl:value-of select="max"/>
    <xsl:if test="array-size"> [<xsl:value-of select="array-size"/>]</xsl:if>
  </xsl:template>

  <xsl:template match="bitfield" mode="type">
    <span class="kind">bitfield</span> width <xsl:value-of select="width"/>, offset <xsl:value-of select="offset"/>
    <xsl:if test="signed = 'yes'">, signed</xsl:if>
    <xsl:text>, values </xsl:text><xsl:call-template name="range"/>
  </xsl:template>

  <xsl:template match="enum" mode="type">
    <span class="kind">enumeration</span><xsl:text> </xsl:text>
    <xsl:apply-templates select="ref"/>
    <xsl:text> </xsl:text><xsl:value-of select="min"/>..<xsl:value-of select="max"/>
    <xsl:if test="array-size"> [<xsl:value-of select="array-size"/>]</xsl:if>
  </xsl:template>

  <xsl:template match="aggregate" mode="type">
    <span class="kind"><xsl:value-of select="@cat"/></span>
    <xsl:if test="array-size"> [<xsl:value-of select="array-size"/>]</xsl:if>
    <table class="members">
      <xsl:for-each select="members/member">
        <tr>
          <td class="member-name"><xsl:value-of select="p-name"/></td>
          <td>
            <xsl:apply-templates select="scalar|float|bitfield|enum|aggregate" mode="type"/>
            <xsl:apply-templates select="ref"/>
            <xsl:call-template name="labels"/>
            <xsl:call-template name="member-hint"/>
          </td>
        </tr>
      </xsl:for-each>
    </table>
  </xsl:template>

  <!-- The type of a network variable or configuration property type, after its size. -->
  <xsl:template name="type-cell">
    <xsl:if test="size"><div class="size"><xsl:value-of select="size"/><xsl:choose><xsl:when test="size = 1"> byte</xsl:when><xsl:otherwise> bytes</xsl:otherwise></xsl:choose></div></xsl:if>
    <xsl:apply-templates select="scalar|float|bitfield|enum|aggregate" mode="type"/>
    <xsl:apply-templates select="ref"/>
  </xsl:template>

  <!-- "yes" when an address from outside (a resource file, a hint) may become a link: a web,
       mail or file address, or a relative one; never one that runs script. -->
  <xsl:template name="plain-address">
    <xsl:param name="address"/>
    <xsl:variable name="text" select="normalize-space($address)"/>
    <xsl:variable name="scheme" select="translate(substring-before($text, ':'),
      'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')"/>
    <xsl:if test="$text != '' and ($scheme = 'http' or $scheme = 'https' or $scheme = 'ftp' or
                  $scheme = 'mailto' or $scheme = 'file' or not(contains($text, ':')))">yes</xsl:if>
  </xsl:template>

  <!-- Usage hints: the set's usage.xml, beside the report file, holds notes by id: an item's
       name, "Item::member" for members (to any depth), the set's title or "set" for the set.
       Only the markup of the hint vocabulary is shown, never scripts or event handlers. A page
       that shows a report in itself (zmp.js) hands the hints in as /vesk/usage, because a
       script's transformation cannot load further files. -->
  <xsl:variable name="usage-embedded" select="/vesk/usage"/>
  <xsl:variable name="usage-hints"
                select="($usage-embedded | document('usage.xml', /)[not($usage-embedded)]/usage)/hints/hint[@id]"/>

  <!-- The same hints by id, in the one document that holds them (the first hint stands for
       it): an item finds its own without a pass over every hint of the set. -->
  <xsl:key name="hint" match="/vesk/usage/hints/hint[@id] | /usage/hints/hint[@id]" use="@id"/>
  <xsl:variable name="usage-first-hint" select="$usage-hints[1]"/>

  <xsl:template name="hint">
    <xsl:param name="id"/>
    <xsl:for-each select="$usage-first-hint">
      <xsl:for-each select="key('hint', $id)[normalize-space(.) != '' or .//img]">
        <div class="hint"><xsl:apply-templates mode="hint"/></div>
      </xsl:for-each>
    </xsl:for-each>
  </xsl:template>

  <xsl:template match="p|b|i|u|em|strong|code|br|ul|ol|li" mode="hint">
    <xsl:element name="{local-name()}"><xsl:apply-templates mode="hint"/></xsl:element>
  </xsl:template>

  <xsl:template match="a" mode="hint">
    <xsl:variable name="plain">
      <xsl:call-template name="plain-address"><xsl:with-param name="address" select="@href"/></xsl:call-template>
    </xsl:variable>
    <xsl:choose>
      <xsl:when test="$plain = 'yes'"><a href="{@href}"><xsl:apply-templates mode="hint"/></a></xsl:when>
      <xsl:otherwise><xsl:apply-templates mode="hint"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="img" mode="hint">
    <xsl:variable name="plain">
      <xsl:call-template name="plain-address"><xsl:with-param name="address" select="@src"/></xsl:call-template>
    </xsl:variable>
    <xsl:if test="$plain = 'yes'"><img src="{@src}" alt="{@alt}"/></xsl:if>
  </xsl:template>

  <!-- Anything else: its text only. -->
  <xsl:template match="script|style" mode="hint"/>
  <xsl:template match="*" mode="hint"><xsl:apply-templates mode="hint"/></xsl:template>
  <xsl:template match="text()" mode="hint"><xsl:value-of select="."/></xsl:template>

  <!-- The id of a member of a structured type: the item's name and every enclosing member's. -->
  <xsl:template name="member-hint">
    <xsl:call-template name="hint">
      <xsl:with-param name="id">
        <xsl:value-of select="ancestor::*[parent::items]/@id"/>
        <xsl:for-each select="ancestor-or-self::member">::<xsl:value-of select="p-name"/></xsl:for-each>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>

  <xsl:template name="obsolete">
    <xsl:if test="obsolete = 'yes'"><span class="obsolete"> (obsolete)</span></xsl:if>
  </xsl:template>

</xsl:stylesheet>
